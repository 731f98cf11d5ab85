// The public interface in the test process: configuration, user fields, the logger's calls,
// and initialisation against the collector for both clouds and the three zones.
#include <gtest/gtest.h>

#include "logger/LogSender.h"
#include "logger/QueltVodidLogger.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace queltcloud::logger {
namespace {

using plovra::logger::ReadWholeFile;

// A configuration built fresh, never through GetInstance, shows the defaults with nothing set.
TEST(Configuration, FreshDefaults) {
  QueltVodidLoggerConfiguration config;
  EXPECT_STREQ(config.getProjectKey(), "");
  EXPECT_STREQ(config.getProjectVersion(), "") << "the test program has no version resource";
  EXPECT_TRUE(config.isEnableCrashReporter());
  EXPECT_TRUE(config.isEnableCrashSilenceMode());
  EXPECT_FALSE(config.isExposeExternalCrashReporterUI());
  EXPECT_FALSE(config.isEnableApplyGDPR());
  EXPECT_EQ(config.getServiceZone(), QUELTCLOUD_SERVICE_ZONE_REAL);
  EXPECT_EQ(config.getVodidEnvironment(), QUELTCLOUD_ENVIRONMENT_PUBLIC);
  // The zone 7 is outside the named zones, yet it is stored and returned as given, not clamped.
  config.setServiceZone(static_cast<_QUELTCLOUD_SERVICE_ZONE>(7));
  EXPECT_EQ(config.getServiceZone(), 7);
  config.setProjectVersion("9.8.7.6");
  EXPECT_STREQ(config.getProjectVersion(), "9.8.7.6");
}

TEST(Configuration, CrashReporterMessagesFile) {
  logger_test::UsePrivateTempFolder();
  QueltVodidLoggerConfiguration config;
  // No project key is set yet, so the file goes under the root folder. It holds only null, so the
  // language-3 text is not written into it.
  config.setExternalCrashReporterMessage(static_cast<_QUELTCLOUD_LANGUAGE_TYPE>(3), L"other");
  EXPECT_EQ(ReadWholeFile(logger_test::ProjectFolderOf("") + L"crashlogmessage.dat"), "null\r\n")
      << "no key yet: written under the root folder";
  config.setProjectKey("msgkey");
  config.setExternalCrashReporterMessage(QUELTCLOUD_LANGUAGE_TYPE_KR, L"kr text");
  config.setExternalCrashReporterMessage(QUELTCLOUD_LANGUAGE_TYPE_EN, L"en text");
  // KR was set before EN, yet EN comes first in the file, so members are written in sorted key
  // order. Each line ends in CRLF.
  EXPECT_EQ(ReadWholeFile(logger_test::ProjectFolderOf("msgkey") + L"\\crashlogmessage.dat"),
            "{\"EN\":\"en text\",\"KR\":\"kr text\"}\r\n");
}

TEST(UserFields, NamesValuesAndTheSharedObject) {
  // The factory hands back one shared object on every call. Clearing it first drops anything an
  // earlier test left behind.
  QueltVodidLoggerUserFields* fields = CreateQueltVodidLoggerUserFields();
  EXPECT_EQ(fields, CreateQueltVodidLoggerUserFields());
  fields->clear();
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"user-name_1", true}, {"a", true}, {"1abc", false}, {"user name", false}, {"", false},
               {"-x", false},         {"x.y", false}};
  // Accepted names start with a letter and use letters, digits, hyphens and underscores. Names
  // that are empty, start with a digit or hyphen, or contain a space or dot are refused.
  for (const auto& c : cases) EXPECT_EQ(fields->insert(c.name, "v"), c.accepted) << c.name;
  // A repeated insert still returns true, but the stored value stays the first one.
  EXPECT_TRUE(fields->insert("a", L"second"));
  EXPECT_EQ(fields->getMap()["a"], L"v") << "insert keeps the first value";
  // Two names remain: "user-name_1" and "a".
  EXPECT_EQ(fields->size(), 2);
  EXPECT_TRUE(fields->find("a"));
  fields->erase("a");
  EXPECT_FALSE(fields->find("a"));
  fields->clear();
  EXPECT_TRUE(fields->empty());
}

TEST(Logger, UserIdsAndHandlers) {
  QueltVodidLogger* logger = GetQueltVodidLogger();
  // The user id holds characters beyond ASCII. getUserId gives the narrow conversion from
  // WideToNarrow, while getUserIdW returns the wide text unchanged.
  logger->setUserId(L"w\u00e9\u4e00");
  const std::string ansi = logger->getUserId();
  EXPECT_EQ(ansi, plovra::logger::WideToNarrow(L"w\u00e9\u4e00"));
  EXPECT_STREQ(logger->getUserIdW(), L"w\u00e9\u4e00");
  EXPECT_FALSE(logger->addUserField("1bad", "v"));
  // An empty value is accepted; only the name is checked.
  EXPECT_TRUE(logger->addUserField("empty", ""));

  SetUnhandledExceptionFilter(GetHandleException);
  DestroyQueltVodidLogger();
  // SetUnhandledExceptionFilter returns the filter it replaces. Getting nullptr back shows that
  // DestroyQueltVodidLogger put back the null filter saved before the library's.
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr) << "the never-set previous filter is restored";
}

class InitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_test::UsePrivateTempFolder();
    collector_.UseForLibrary();
    config_.setProjectKey("initkey");
    config_.setProjectVersion("1.0.0.7");
  }
  // Lets the sender deliver everything queued so far, then returns every record received.
  std::vector<Json::Value> Flush(const std::string& suffix = "") {
    plovra::logger::GetLogSender().Stop();
    return logger_test::RecordsOf(collector_.WaitReceived(0, suffix));
  }
  static std::vector<Json::Value> OfType(const std::vector<Json::Value>& records, const char* type) {
    std::vector<Json::Value> matching;
    for (const auto& record : records) {
      if (record["logType"].asString() == type) matching.push_back(record);
    }
    return matching;
  }
  std::wstring AppVersionFile() { return logger_test::ProjectFolderOf("initkey") + L"\\appversion.db"; }

  logger_test::Collector collector_;
  QueltVodidLoggerConfiguration config_;
  // This is the process-wide logger, so one initialisation carries over between tests in the same
  // process.
  QueltVodidLogger* logger_ = QueltVodidLogger::GetInstance();
};

TEST_F(InitTest, RefusalsLeaveTheLoggerReadyForALaterCall) {
  QueltVodidLoggerConfiguration empty;
  EXPECT_FALSE(logger_->initializeImplementation(&empty));
  // 87 is ERROR_INVALID_PARAMETER in the Windows headers. It is also what a key with no version
  // gets.
  EXPECT_EQ(GetLastError(), 87u);

  QueltVodidLoggerConfiguration noVersion;
  noVersion.setProjectKey("initkey");
  EXPECT_FALSE(logger_->initializeImplementation(&noVersion)) << "the test program has no version resource";
  EXPECT_EQ(GetLastError(), 87u);

  // The government cloud refuses zones 0, 1 and 5 without touching the last error. The sentinel
  // 4242 surviving proves SetLastError was not called.
  for (int zone : {0, 1, 5}) {
    config_.setVodidEnvironment(QUELTCLOUD_ENVIRONMENT_GOVERNMENT);
    config_.setServiceZone(static_cast<_QUELTCLOUD_SERVICE_ZONE>(zone));
    SetLastError(4242);
    EXPECT_FALSE(logger_->initializeImplementation(&config_)) << zone;
    EXPECT_EQ(GetLastError(), 4242u) << "government cloud with zone " << zone;
  }

  config_.setVodidEnvironment(QUELTCLOUD_ENVIRONMENT_PUBLIC);
  config_.setServiceZone(QUELTCLOUD_SERVICE_ZONE_REAL);
  EXPECT_TRUE(logger_->initializeImplementation(&config_));
  // A second initialisation is refused with 1247, ERROR_ALREADY_INITIALIZED in the Windows
  // headers. The first one stays in effect.
  EXPECT_FALSE(logger_->initializeImplementation(&config_));
  EXPECT_EQ(GetLastError(), 1247u);
  // Stopping the sender here keeps this test's posts out of the next test's collector.
  Flush();
}

TEST_F(InitTest, PublicCloudSendsSessionUsageAndLogs) {
  ASSERT_TRUE(logger_->initializeImplementation(&config_));
  logger_->setUserId("alice");
  EXPECT_TRUE(logger_->addUserField("team", "blue"));
  // Unlike QueltVodidLoggerUserFields::insert, addUserField replaces an existing name. The NONE
  // record below carries "red".
  EXPECT_TRUE(logger_->addUserField("team", L"red"));
  QueltVodidLoggerUserFields* fields = CreateQueltVodidLoggerUserFields();
  fields->clear();
  fields->insert("body", "mine");
  fields->insert("team", "green");
  // The call's fields override the stored "team" only for this record. The name "body" is
  // reserved, so it arrives as reserved_body.
  logger_->error("broke", fields);
  // Level 9 has no name and ends up as NONE in the record.
  logger_->log(static_cast<_QUELTCLOUD_LOGGER_LEVEL>(9), L"odd", nullptr);
  fields->clear();

  // The first request is the settings fetch on the logsconf route, carrying the project key.
  const Json::Value received = collector_.WaitReceived(1);
  ASSERT_GE(received.size(), 1u);
  EXPECT_EQ(received[0]["route"].asString(), "logsconf");
  EXPECT_EQ(received[0]["projectKey"].asString(), "initkey");

  const auto records = Flush();
  const auto sessions = OfType(records, "SESSION");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["logLevel"].asString(), "NONE");
  EXPECT_EQ(sessions[0]["projectName"].asString(), "initkey");
  EXPECT_EQ(sessions[0]["projectVersion"].asString(), "1.0.0.7");

  // The usage record is sent under the SDK's own project name and version. The application's key
  // and version move to appID and appVersion.
  const auto usage = OfType(records, "sdk-audit");
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_EQ(usage[0]["projectName"].asString(), "Mx5GwK8rPd3LsYh2");
  EXPECT_EQ(usage[0]["projectVersion"].asString(), "2.1.0.1");
  EXPECT_EQ(usage[0]["appID"].asString(), "initkey");
  EXPECT_EQ(usage[0]["appVersion"].asString(), "1.0.0.7");
  EXPECT_EQ(usage[0]["appName"].asString(), "") << "no version resource";
  EXPECT_EQ(usage[0]["sdkFunction"].asString(), "r&v");
  EXPECT_EQ(usage[0]["body"].asString(), "[Windows] Quelt Vodid SDK(windows) usage log.");
  EXPECT_EQ(usage[0]["logSource"].asString(), "real");
  EXPECT_FALSE(usage[0].isMember("host"));
  // After reporting, the application version is stored so that the same version is not reported
  // again.
  EXPECT_EQ(ReadWholeFile(AppVersionFile()), "1.0.0.7");

  const auto logs = OfType(records, "NORMAL");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["body"].asString(), "broke");
  EXPECT_EQ(logs[0]["logLevel"].asString(), "ERROR");
  EXPECT_EQ(logs[0]["reserved_body"].asString(), "mine");
  EXPECT_EQ(logs[0]["team"].asString(), "green") << "the call's field wins in this record";
  EXPECT_EQ(logs[0]["UserID"].asString(), "alice");
  // NORMAL records carry no device fields such as DeviceModel.
  EXPECT_FALSE(logs[0].isMember("DeviceModel"));
  EXPECT_EQ(logs[1]["logLevel"].asString(), "NONE");
  EXPECT_EQ(logs[1]["team"].asString(), "red") << "the stored user field";
}

TEST_F(InitTest, GovernmentCloudSkipsSettingsAndUsage) {
  // These stored settings omit session, which would turn session records off in the public cloud.
  // Finding one SESSION record shows the government cloud ignores them.
  ASSERT_TRUE(plovra::logger::WriteSettingsFile("initkey", R"({"result":{"log":{"enable":true}}})"));
  config_.setVodidEnvironment(QUELTCLOUD_ENVIRONMENT_GOVERNMENT);
  ASSERT_TRUE(logger_->initializeImplementation(&config_));
  logger_->info("gov", nullptr);
  const auto records = Flush("-gov");
  EXPECT_EQ(OfType(records, "SESSION").size(), 1u) << "the stored public settings are ignored";
  EXPECT_EQ(OfType(records, "NORMAL").size(), 1u);
  EXPECT_TRUE(OfType(records, "sdk-audit").empty());
  // The public endpoint got nothing. Every government entry is on the log route, so no settings
  // fetch was made there.
  EXPECT_TRUE(collector_.WaitReceived(0).empty()) << "nothing went to the public endpoints";
  for (const Json::Value& entry : collector_.WaitReceived(0, "-gov")) EXPECT_EQ(entry["route"].asString(), "log");
  // The government cloud neither sends usage nor stores the application version.
  EXPECT_EQ(GetFileAttributesW(AppVersionFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InitTest, CrashReporterOffSendsNoSessionRecord) {
  // With the crash reporter off, no SESSION record is sent, while ordinary logs still go out.
  config_.enableCrashReporter(false);
  ASSERT_TRUE(logger_->initializeImplementation(&config_));
  logger_->warn("only this", nullptr);
  const auto records = Flush();
  EXPECT_TRUE(OfType(records, "SESSION").empty());
  EXPECT_EQ(OfType(records, "NORMAL").size(), 1u);
}

// One initialisation per test process: storedVersion is what an earlier run left.
class UsageTest : public InitTest {
 protected:
  // storedVersion null means no version file exists before initialising.
  void Check(int zone, const char* storedVersion, bool usageSent) {
    if (storedVersion) {
      ASSERT_TRUE(plovra::logger::WriteAppVersionFile("initkey", storedVersion));
    }
    config_.setServiceZone(static_cast<_QUELTCLOUD_SERVICE_ZONE>(zone));
    ASSERT_TRUE(logger_->initializeImplementation(&config_));
    // Usage is reported only in zone 2, and only when the stored version is missing or differs
    // from 1.0.0.7.
    EXPECT_EQ(OfType(Flush(), "sdk-audit").size(), usageSent ? 1u : 0u);
    // The current version is stored in every zone, reported or not.
    EXPECT_EQ(ReadWholeFile(AppVersionFile()), "1.0.0.7");
  }
};

TEST_F(UsageTest, FirstInProductionIsReported) { Check(2, nullptr, true); }
TEST_F(UsageTest, NewVersionIsReported) { Check(2, "1.0.0.6", true); }
TEST_F(UsageTest, KnownVersionIsNotReported) { Check(2, "1.0.0.7", false); }
TEST_F(UsageTest, AlphaZoneOnlyStoresTheVersion) { Check(0, nullptr, false); }
TEST_F(UsageTest, BetaZoneOnlyStoresTheVersion) { Check(1, nullptr, false); }
// Zone 5 has no name and behaves as zone 0: the version is stored and nothing is reported.
TEST_F(UsageTest, StrangeZoneCountsAsAlpha) { Check(5, nullptr, false); }

}  // namespace
}  // namespace queltcloud::logger
