// What the programs' shared set-up sends: the common log fields and their senders, and the
// crash set-up for both clouds (project key, endpoint and the 13 crash fields).
#include <gtest/gtest.h>

#include "common/ZarnFileLogger.h"
#include "common/ZarnLogFields.h"
#include "common/ZarnTrace.h"
#include "logger/LogRecord.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace {

// Converts the library's wide-character JSON text to UTF-8 first, because the parser in the test
// support reads narrow UTF-8 text.
Json::Value JsonOf(const std::wstring& text) { return logger_test::ParseJson(plovra::logger::WideToUtf8(text)); }

// Every field in the record is present but empty. The test expects only createTime to come out, so
// empty values are never written.
TEST(LogFields, RecordJsonTakesNonEmptyFieldsThenExtras) {
  LogFieldRecord record;
  for (const wchar_t* key : {L"os", L"deviceId", L"userId"}) record.fields[key] = L"";
  Json::Value json = JsonOf(BuildLogFieldsJson(record, {}));
  EXPECT_EQ(json.getMemberNames(), std::vector<std::string>{"createTime"}) << "before Initialize";
  // The bound is far above any seconds count, so createTime must be a count of milliseconds.
  EXPECT_GT(std::stoull(json["createTime"].asString()), 1600000000000ull);

  record.fields[L"os"] = L"windows";
  record.fields[L"deviceId"] = L"dev";
  // An extra overrides the record's value for the same key when the extra is not empty. An empty
  // extra is skipped. An extra whose key the record lacks is added as a new member.
  json = JsonOf(BuildLogFieldsJson(record, {{L"deviceId", L""}, {L"os", L"other"}, {L"extra", L"e"}}));
  EXPECT_EQ(json["deviceId"].asString(), "dev") << "an empty extra does not hide the record's value";
  EXPECT_EQ(json["os"].asString(), "other");
  EXPECT_EQ(json["extra"].asString(), "e");
  // userId stayed empty in the record and no extra supplied it, so it is left out.
  EXPECT_FALSE(json.isMember("userId"));
}

TEST(LogFields, ErrorFieldsAreSignedDecimal) {
  // long is 32 bits on Windows, so 0xFFFFFFFF becomes -1. It must be written as the signed decimal
  // "-1", not as 4294967295.
  const auto fields = BuildErrorFields(L"auth_code", static_cast<long>(0xFFFFFFFF), L"failed");
  EXPECT_EQ(fields.at(L"errorCode"), L"-1");
  EXPECT_EQ(fields.at(L"action"), L"auth_code");
  EXPECT_EQ(fields.at(L"errorMessage"), L"failed");
  // A null action leaves the key out altogether rather than writing an empty value.
  EXPECT_EQ(BuildErrorFields(nullptr, 7, L"x").count(L"action"), 0u);
}

TEST(LogFields, AuditVersionIsTheServiceProgramsProductVersion) {
  const std::wstring folder = logger_test::UsePrivateTempFolder();
  EXPECT_EQ(AuditProjectVersion(folder), L"") << "no service program";
  // The host peer stands in for the service program: file version 4.5.6.7, product 4.5.0.0.
  ASSERT_TRUE(CopyFileW((logger_test::BinFolder() + L"\\LogAndCrashHostPeer.exe").c_str(),
                        (folder + L"\\zarnsvc.exe").c_str(), FALSE));
  // The expected value is the product version of the copied program's version resource, not its
  // file version 4.5.6.7.
  EXPECT_EQ(AuditProjectVersion(folder), L"4.5.0.0");
}

TEST(LogFields, DailyLogKeepsMessagesAndSkipsWarnings) {
  SetEnvironmentVariableW(L"ORLITH_NO_MESSAGE_BOX", L"1");  // fail, never wait, if the stand-in is missing
  const std::wstring folder = logger_test::UsePrivateTempFolder();
  FileLogger& daily = FileLogger::GetInstance();
  // prefix and directory are set before MakeLogFilePath, so the path read back below names the
  // file the daily logger writes.
  daily.prefix = L"RAVELOGTEST";
  daily.directory = folder;
  const std::wstring log = MakeLogFilePath(folder, daily.prefix);
  EnableTraceLogging(log);
  // The message holds "%" and "%s". The expectation below finds them unchanged, so the message
  // text is not used as a format string.
  SendLogRecord(kLogInfo, L"{\"os\":\"windows\"}", L"100% done %s");
  SendLogRecord(kLogWarning, L"{}", L"warning leaves no trace");
  SendLogRecord(kLogDebug, L"{}", L"debug is not written");
  const std::string text = plovra::logger::ReadWholeFile(log);
  EXPECT_NE(text.find("[Ravelog]: {\"os\":\"windows\"} 100% done %s"), std::string::npos) << text;
  EXPECT_EQ(text.find("warning leaves no trace"), std::string::npos);
  EXPECT_EQ(text.find("debug is not written"), std::string::npos);
}

// Each crash test gets its own temporary folder and points the library at the collector, so no
// earlier test's dumps or posts leak into the results.
class HostCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_test::UsePrivateTempFolder();
    collector_.UseForLibrary();
  }
  // Waits for 1, 2, … up to 9 received entries and returns the first record of the first crash
  // entry. When fewer entries arrive than were waited for, nothing more is coming, so it stops and
  // returns a null value.
  Json::Value CrashAt(const std::string& suffix) {
    for (size_t entries = 1; entries < 10; ++entries) {
      const Json::Value received = collector_.WaitReceived(entries, suffix);
      for (const Json::Value& entry : received) {
        if (entry["kind"].asString() == "crash") return entry["records"][0];
      }
      if (received.size() < entries) break;
    }
    return {};
  }
  void Check(DWORD cloudMode, const char* suffix, const char* projectKey, const char* dumpField) {
    // The child ends by crashing, so a zero exit code would mean the crash never happened.
    EXPECT_NE(logger_test::RunChild(L"LogAndCrashHostPeer.exe", std::to_wstring(cloudMode)), 0u);
    const Json::Value crash = CrashAt(suffix);
    ASSERT_TRUE(crash.isObject()) << "no crash at the " << (*suffix ? "government" : "public") << " endpoint";
    EXPECT_EQ(crash["projectName"].asString(), projectKey);
    EXPECT_EQ(crash["projectVersion"].asString(), "4.5.6.7");
    // The dump flag sits under a member whose name depends on the cloud: dmpData for public,
    // UserTxtData for government.
    EXPECT_TRUE(crash[dumpField]["mdmp"].asBool());
    // Names the service reserves (deviceId, deviceModel, countryCode, launchedId) arrive renamed.
    for (const char* key : {"os", "osVersion", "deviceId", "deviceModel", "deviceManufacturer", "architecture",
                            "countryCode", "timeZone", "setupId", "launchedId", "processId", "appName",
                            "appVersion"}) {
      // Each of the 13 names is looked up in its sanitised form, so reserved names are checked
      // under their renamed key.
      EXPECT_TRUE(crash.isMember(plovra::logger::SanitizeFieldName(key))) << key;
    }
    EXPECT_TRUE(crash.isMember("reserved_deviceId"));
    EXPECT_EQ(crash["os"].asString(), "windows");
    EXPECT_EQ(crash["architecture"].asString(), "x64");
    EXPECT_EQ(crash["appName"].asString(), "LogAndCrashHostPeer.exe");
    EXPECT_EQ(crash["appVersion"].asString(), "4.5.6.7");
    EXPECT_NE(std::stoul(crash["processId"].asString()), 0u);
    EXPECT_FALSE(crash.isMember("userId") || crash.isMember("realmId") || crash.isMember("networkType"));
  }

  logger_test::Collector collector_;
};

// Cloud mode 0 with an empty suffix is the public endpoint.
TEST_F(HostCrashTest, PublicCloudUsesThePublicKeyAndEndpoint) { Check(0, "", "Vd3PsJk8YeGu5QnA", "dmpData"); }

TEST_F(HostCrashTest, GovernmentCloudUsesTheGovernmentKeyAndEndpoint) {
  Check(1, "-gov", "Hq7TzMw2NcRb4LxK", "UserTxtData");
  // WaitReceived(0) without a suffix reads what the public endpoint got. A crash there would mean
  // the report went to both clouds.
  for (const Json::Value& entry : collector_.WaitReceived(0)) {
    EXPECT_NE(entry["kind"].asString(), "crash") << "nothing crash-related at the public endpoint";
  }
}

}  // namespace
