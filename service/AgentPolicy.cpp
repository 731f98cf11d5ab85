/*
 * Reads the agent_policy object of a JSON text into an AgentPolicy. ReadAgentPolicy fills the
 * tunnel-wide fields, then passes windows_endpoint to ReadWindowsEndpoint. String lists go through
 * ReadJsonStringList and numbers through JsonNumberToInt32. Each section is checked with HasKey
 * first, and a section that is present sets its flag (healthCheckSet, internetBlocked,
 * idleDisconnectionSet) whatever it holds. ParsePolicyJson parses into a local copy, so any false
 * return leaves the caller's policy untouched.
 */
#include "service/AgentPolicy.h"

#include "core/VtString.h"
#include "service/JsonReading.h"

#include <cmath>
#include <limits>

using orlith::json::JsonArray;
using orlith::json::JsonObject;
using orlith::json::JsonValue;
using orlith::json::JsonValueType;

namespace {

// Truncated toward zero; a number beyond the 32-bit range is held at the range's end rather
// than wrapped. (The JSON layer refuses NaN; the check keeps the conversion defined anyway.)
int32_t JsonNumberToInt32(double number) {
  // Both limits are exact in a double, so the comparisons below catch out-of-range values before
  // the cast, which would be undefined for them. Examples: 30.9 gives 30, -30.9 gives -30, 3e9
  // gives 2147483647 and -3e9 gives -2147483648.
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (std::isnan(number)) return 0;
  if (number <= kMin) return std::numeric_limits<int32_t>::min();
  if (number >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(number);  // truncates toward zero
}

bool ReadStringList(const JsonObject& object, std::wstring_view key, std::vector<std::wstring>& list) {
  // The array is read without a HasKey check, so this is used only for lists the code treats as
  // required within their section.
  return ReadJsonStringList(object.GetNamedArray(key), list);
}

bool ReadOptionalStringList(const JsonObject& object, std::wstring_view key, std::vector<std::wstring>& list) {
  // An absent key counts as success and leaves list unchanged. A present key must hold a readable
  // string list.
  return !object.HasKey(key) || ReadStringList(object, key, list);
}

// Absent: allowed. Present: allowed only when one string element is exactly "windows".
bool WindowsAllowed(const JsonObject& policy) {
  if (!policy.HasKey(L"allowed_os")) return true;
  const JsonArray systems = policy.GetNamedArray(L"allowed_os");
  // Elements that are not strings are skipped rather than failing the parse, and the match is
  // exact. ["linux", 7, "windows"] allows Windows; ["Windows"] and [] do not.
  for (uint32_t i = 0; i < systems.Size(); ++i) {
    const JsonValue system = systems.GetAt(i);
    if (system.ValueType() == JsonValueType::String && system.GetString() == L"windows") return true;
  }
  return false;
}

void ReadRegistryConditions(const JsonArray& elements, std::vector<RegistryValueInfo>& conditions) {
  for (uint32_t i = 0; i < elements.Size(); ++i) {
    const JsonObject element = elements.GetObjectAt(i);
    // Each element is read as an object. Root and subkey are read with no fallback, and the other
    // three go through OptionalJsonString. Nothing here returns false, so this step never fails
    // the parse through a return value.
    conditions.push_back({element.GetNamedString(L"root"), element.GetNamedString(L"subkey"),
                          OptionalJsonString(element, L"value_name"),
                          OptionalJsonString(element, L"value_type"),
                          OptionalJsonString(element, L"value_data")});
  }
}

bool ReadWindowsEndpoint(const JsonObject& endpoint, AgentPolicy& policy) {
  if (endpoint.HasKey(L"process")) {
    const JsonObject process = endpoint.GetNamedObject(L"process");
    // When the process section is present, both name_list and path_list are read, and either one
    // failing fails the whole policy.
    if (!ReadStringList(process, L"name_list", policy.processNames) ||
        !ReadStringList(process, L"path_list", policy.processPaths))
      return false;
  }
  if (endpoint.HasKey(L"file") && !ReadStringList(endpoint.GetNamedObject(L"file"), L"path_list", policy.filePaths))
    return false;
  if (endpoint.HasKey(L"registry_list"))
    ReadRegistryConditions(endpoint.GetNamedArray(L"registry_list"), policy.registryConditions);
  if (endpoint.HasKey(L"antivirus")) {
    const JsonArray products = endpoint.GetNamedArray(L"antivirus");
    for (uint32_t i = 0; i < products.Size(); ++i)
      policy.antivirusNames.push_back(products.GetObjectAt(i).GetNamedString(L"display_name"));
  }
  return true;
}

bool ReadAgentPolicy(const JsonObject& root, AgentPolicy& policy) {
  const JsonObject agent = root.GetNamedObject(L"agent_policy");
  policy.lastUpdated = agent.GetNamedString(L"last_updated", L"");
  policy.hash = agent.GetNamedString(L"hash", L"");
  if (!ReadOptionalStringList(agent, L"allowed_cidrs", policy.allowedCidrs) ||
      !ReadOptionalStringList(agent, L"dns_list", policy.dnsServers))
    return false;
  // Always assigned here, so the struct's false default never survives a successful parse.
  policy.windowsAllowed = WindowsAllowed(agent);
  if (agent.HasKey(L"health_check")) {
    const JsonObject healthCheck = agent.GetNamedObject(L"health_check");
    policy.healthCheckSet = true;
    policy.healthCheckIntervalSeconds = JsonNumberToInt32(healthCheck.GetNamedNumber(L"interval_in_seconds"));
    policy.healthCheckRetryCount = JsonNumberToInt32(healthCheck.GetNamedNumber(L"retry_count"));
  }
  if (agent.HasKey(L"block_internet")) {
    // This is set before exclude_ips is read. If that read fails, the whole parsed copy is
    // dropped, so the flag never reaches the caller on its own.
    policy.internetBlocked = true;
    if (!ReadOptionalStringList(agent.GetNamedObject(L"block_internet"), L"exclude_ips", policy.excludedIps))
      return false;
  }
  if (agent.HasKey(L"inactive_disconnection")) {
    const JsonObject idle = agent.GetNamedObject(L"inactive_disconnection");
    policy.idleDisconnectionSet = true;
    policy.idleTimeMinutes = JsonNumberToInt32(idle.GetNamedNumber(L"idle_time_in_minutes"));
  }
  return !agent.HasKey(L"windows_endpoint") || ReadWindowsEndpoint(agent.GetNamedObject(L"windows_endpoint"), policy);
}

}  // namespace

bool ParsePolicyJson(std::string_view json, AgentPolicy& policy) {
  AgentPolicy parsed;
  if (!ReadJsonObjectText(vt::FromUtf8(json),
                          [&](const JsonObject& root) { return ReadAgentPolicy(root, parsed); }))
    return false;
  policy = std::move(parsed);
  return true;
}
