/*
 * Checks ParsePolicyJson on whole policy texts: the defaults an empty agent_policy object takes, a
 * full read of every section, the exact matching of allowed_os, how numbers are truncated and
 * clamped into int32_t, sections that count by being present, and the all-or-nothing rule under
 * which any format error leaves the target policy as it was.
 */
#include "service/AgentPolicy.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Wraps member text in the agent_policy object: Policy(R"("hash":"a")") gives
// {"agent_policy":{"hash":"a"}}.
std::string Policy(const std::string& inner) { return R"({"agent_policy":{)" + inner + "}}"; }

// EXPECT rather than ASSERT, so a failed parse reports the text and the test goes on with the
// default-built policy.
AgentPolicy MustParse(const std::string& text) {
  AgentPolicy policy;
  EXPECT_TRUE(ParsePolicyJson(text, policy)) << text;
  return policy;
}

using Texts = std::vector<std::wstring>;

}  // namespace

TEST(AgentPolicy, EmptyPolicyTakesTheDefaults) {
  const AgentPolicy policy = MustParse(R"({"hash":"outside","agent_policy":{}})");
  EXPECT_TRUE(policy.windowsAllowed);
  EXPECT_FALSE(policy.healthCheckSet);
  EXPECT_FALSE(policy.idleDisconnectionSet);
  EXPECT_FALSE(policy.internetBlocked);
  EXPECT_EQ(policy.hash, L"");  // the top-level "hash" is not the policy's
  EXPECT_TRUE(policy.allowedCidrs.empty());
  EXPECT_TRUE(policy.processNames.empty());
  EXPECT_TRUE(policy.registryConditions.empty());
  EXPECT_TRUE(policy.antivirusNames.empty());
  // A default-built AgentPolicy has windowsAllowed false, so the true above comes from parsing: an
  // absent allowed_os allows Windows.
  EXPECT_FALSE(AgentPolicy{}.windowsAllowed);
}

TEST(AgentPolicy, ReadsAFullPolicy) {
  // unknown_key and the antivirus entry's "extra" are ignored; the second registry entry's null
  // value_name and missing type and data all read as nullopt.
  const AgentPolicy policy = MustParse(Policy(R"(
    "last_updated":"2026-12-01T10:00:00Z","hash":"abc","unknown_key":[1],
    "allowed_cidrs":["10.0.0.0/8","192.168.0.0/16"],"dns_list":["10.0.0.53"],
    "allowed_os":["macos","windows"],
    "health_check":{"interval_in_seconds":30,"retry_count":3},
    "inactive_disconnection":{"idle_time_in_minutes":45},
    "block_internet":{"exclude_ips":["1.1.1.1"]},
    "windows_endpoint":{
      "process":{"name_list":["agent.exe"],"path_list":["C:\\agent.exe"]},
      "file":{"path_list":["C:\\marker.txt"]},
      "registry_list":[{"root":"HKLM","subkey":"SOFTWARE\\A","value_name":"V","value_type":"REG_SZ","value_data":"d"},
                       {"root":"HKCU","subkey":"Software\\B","value_name":null}],
      "antivirus":[{"display_name":"Shield AV"},{"display_name":"Other AV","extra":1}]})"));
  EXPECT_EQ(policy.lastUpdated, L"2026-12-01T10:00:00Z");
  EXPECT_EQ(policy.hash, L"abc");
  EXPECT_EQ(policy.allowedCidrs, (Texts{L"10.0.0.0/8", L"192.168.0.0/16"}));
  EXPECT_EQ(policy.dnsServers, (Texts{L"10.0.0.53"}));
  EXPECT_TRUE(policy.windowsAllowed);
  EXPECT_TRUE(policy.healthCheckSet);
  EXPECT_EQ(policy.healthCheckIntervalSeconds, 30);
  EXPECT_EQ(policy.healthCheckRetryCount, 3);
  EXPECT_TRUE(policy.idleDisconnectionSet);
  EXPECT_EQ(policy.idleTimeMinutes, 45);
  EXPECT_TRUE(policy.internetBlocked);
  EXPECT_EQ(policy.excludedIps, (Texts{L"1.1.1.1"}));
  EXPECT_EQ(policy.processNames, (Texts{L"agent.exe"}));
  EXPECT_EQ(policy.processPaths, (Texts{L"C:\\agent.exe"}));
  EXPECT_EQ(policy.filePaths, (Texts{L"C:\\marker.txt"}));
  ASSERT_EQ(policy.registryConditions.size(), 2u);
  EXPECT_EQ(policy.registryConditions[0],
            (RegistryValueInfo{L"HKLM", L"SOFTWARE\\A", L"V", L"REG_SZ", L"d"}));
  EXPECT_EQ(policy.registryConditions[1],
            (RegistryValueInfo{L"HKCU", L"Software\\B", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(policy.antivirusNames, (Texts{L"Shield AV", L"Other AV"}));
}

TEST(AgentPolicy, AllowedSystems) {
  struct Case { const char* allowedOs; bool windowsAllowed; };
  // Matching is exact and case-sensitive against "windows"; numbers and nulls in the list are
  // skipped, not rejected, and an empty list allows nothing.
  const Case cases[] = {
      {R"(["windows"])", true},  {R"(["linux",5,null,"windows"])", true}, {R"(["linux","macos"])", false},
      {R"(["Windows"])", false}, {R"(["windows "])", false},             {"[]", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MustParse(Policy(std::string(R"("allowed_os":)") + c.allowedOs)).windowsAllowed, c.windowsAllowed)
        << c.allowedOs;
}

TEST(AgentPolicy, NumbersAreTruncatedAndSaturated) {
  struct Case { const char* number; int32_t stored; };
  // Fractions truncate toward zero (2.9 to 2, -1.5 to -1), and anything past the int32_t range
  // clamps to its end (1e10 and 2^64 to INT_MAX, -1e300 to INT_MIN).
  const Case cases[] = {
      {"2.9", 2},           {"-1.5", -1},         {"0", 0},
      {"2147483647", INT_MAX}, {"2147483647.9", INT_MAX}, {"1e10", INT_MAX},
      {"-2147483648", INT_MIN}, {"-1e300", INT_MIN}, {"18446744073709551616", INT_MAX},
  };
  for (const Case& c : cases) {
    // The same number goes into all three integer fields, so one case checks the conversion for
    // each of them.
    const AgentPolicy policy = MustParse(Policy(std::string(R"("health_check":{"interval_in_seconds":)") + c.number +
                                                R"(,"retry_count":)" + c.number + R"(},"inactive_disconnection":{"idle_time_in_minutes":)" +
                                                c.number + "}"));
    EXPECT_EQ(policy.healthCheckIntervalSeconds, c.stored) << c.number;
    EXPECT_EQ(policy.healthCheckRetryCount, c.stored) << c.number;
    EXPECT_EQ(policy.idleTimeMinutes, c.stored) << c.number;
  }
}

TEST(AgentPolicy, EmptySectionsStillSetTheirFlags) {
  // Presence of block_internet alone sets internetBlocked, even with no exclude_ips.
  const AgentPolicy blocked = MustParse(Policy(R"("block_internet":{})"));
  EXPECT_TRUE(blocked.internetBlocked);
  EXPECT_TRUE(blocked.excludedIps.empty());
  // Empty registry and antivirus lists are accepted; the process and file sections may be absent.
  const AgentPolicy endpoint = MustParse(Policy(R"("windows_endpoint":{"registry_list":[],"antivirus":[]})"));
  EXPECT_TRUE(endpoint.registryConditions.empty());
}

TEST(AgentPolicy, AnyFormatErrorRejectsAllAndKeepsThePreviousPolicy) {
  // health_check needs both integer members, inactive_disconnection its idle time, process both
  // lists, file its path_list, each registry entry root and subkey, each antivirus entry a string
  // display_name; a wrong type anywhere, or a null last_updated, fails the whole text.
  const std::string rejected[] = {
      Policy(R"("health_check":{"interval_in_seconds":30})"),
      Policy(R"("health_check":{"retry_count":3})"),
      Policy(R"("health_check":{"interval_in_seconds":"30","retry_count":3})"),
      Policy(R"("health_check":[])"),
      Policy(R"("inactive_disconnection":{})"),
      Policy(R"("inactive_disconnection":{"idle_time_in_minutes":true})"),
      Policy(R"("block_internet":{"exclude_ips":[1]})"),
      Policy(R"("block_internet":true)"),
      Policy(R"("allowed_cidrs":["10.0.0.0/8",5])"),
      Policy(R"("dns_list":"10.0.0.53")"),
      Policy(R"("allowed_os":"windows")"),
      Policy(R"("hash":5)"),
      Policy(R"("last_updated":null)"),
      Policy(R"("windows_endpoint":[])"),
      Policy(R"("windows_endpoint":{"process":{"name_list":["a.exe"]}})"),
      Policy(R"("windows_endpoint":{"process":{"path_list":["C:\\a.exe"]}})"),
      Policy(R"("windows_endpoint":{"file":{}})"),
      Policy(R"("windows_endpoint":{"registry_list":[{"root":"HKLM","subkey":"S","value_name":5}]})"),
      Policy(R"("windows_endpoint":{"registry_list":[{"root":"HKLM"}]})"),
      Policy(R"("windows_endpoint":{"registry_list":[{"subkey":"S"}]})"),
      Policy(R"("windows_endpoint":{"registry_list":["HKLM"]})"),
      Policy(R"("windows_endpoint":{"antivirus":[{}]})"),
      Policy(R"("windows_endpoint":{"antivirus":["Shield AV"]})"),
      Policy(R"("windows_endpoint":{"antivirus":[{"display_name":1}]})"),
      R"({"agent_policy":[]})",
      R"({"policy":{}})",
      R"([{"agent_policy":{}}])",
      "{\"agent_policy\":{\xFF}}",
      "",
  };
  // The target is filled beforehand, so an unchanged hash and dnsServers show that a rejected text
  // writes nothing.
  for (const std::string& text : rejected) {
    AgentPolicy policy;
    policy.hash = L"previous";
    policy.dnsServers = {L"10.9.9.9"};
    EXPECT_FALSE(ParsePolicyJson(text, policy)) << text;
    EXPECT_EQ(policy.hash, L"previous") << text;
    EXPECT_EQ(policy.dnsServers, (Texts{L"10.9.9.9"})) << text;
  }
}
