// The settings download: applied and stored on success, the stored copy used otherwise, and a
// reply that is no settings document never replacing the stored copy.
#include <gtest/gtest.h>

#include "logger/SdkFiles.h"
#include "logger/SettingsDownload.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

constexpr char kKey[] = "settingskey";
// The stored and fresh documents differ in the log and session switches, so sessionEnable false
// means the stored copy was applied and true means the fresh reply was.
constexpr char kStored[] = R"({"result":{"log":{"enable":true},"session":{"enable":false},"crash":{"enable":true}}})";
constexpr char kFresh[] = R"({"result":{"log":{"enable":false},"session":{"enable":true},"crash":{"enable":true}}})";

class SettingsDownloadTest : public ::testing::Test {
 protected:
  // Each test gets an emptied temp folder, so a settings.db left by an earlier test never stands
  // in as the stored copy.
  void SetUp() override { logger_test::UsePrivateTempFolder(); }
  // Seeds the stored copy first when asked, then scripts one logsconf reply; DownloadSettings
  // fills this SdkSettings in place, so the returned copy shows which source won.
  SdkSettings Download(const std::string& base, bool withStoredCopy, const char* replyBody = nullptr,
                       int status = 200) {
    if (withStoredCopy) {
      EXPECT_TRUE(WriteSettingsFile(kKey, kStored));
    }
    // A null body scripts nothing and leaves any script the caller already set, while an empty
    // string still scripts a reply with an empty body.
    if (replyBody) {
      Json::Value reply;
      reply["route"] = "logsconf";
      reply["status"] = status;
      reply["body"] = replyBody;
      Json::Value script(Json::arrayValue);
      script.append(reply);
      collector_.Script(script);
    }
    SdkSettings settings;
    settings.projectKey = kKey;
    settings.settingsUrl = BuildSettingsUrl(base, kKey);
    DownloadSettings(settings);
    return settings;
  }
  std::string StoredText() { return ReadWholeFile(ProjectFolder(kKey) + L"\\settings.db"); }

  logger_test::Collector collector_;
};

TEST_F(SettingsDownloadTest, UrlsAreBuiltFromTheBases) {
  EXPECT_EQ(BuildLogUrl("https://host"), "https://host/v2/log");
  EXPECT_EQ(BuildSettingsUrl("https://host", "k"), "https://host/v2/k/logsconf");
}

TEST_F(SettingsDownloadTest, SuccessIsAppliedAndStored) {
  const SdkSettings settings = Download(collector_.Base(), true, kFresh);
  EXPECT_FALSE(settings.logEnable);
  EXPECT_TRUE(settings.sessionEnable);
  EXPECT_EQ(StoredText(), kFresh);
  // The collector keeps the request it served, and its projectKey field shows the download named
  // this project.
  const Json::Value received = collector_.WaitReceived(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["projectKey"].asString(), kKey);
}

TEST_F(SettingsDownloadTest, OfflineUsesTheStoredCopy) {
  // Nothing answers at DeadBase, so the values come from kStored: log on, session off.
  const SdkSettings settings = Download(logger_test::Collector::DeadBase(), true);
  EXPECT_TRUE(settings.logEnable);
  EXPECT_FALSE(settings.sessionEnable);
}

TEST_F(SettingsDownloadTest, OfflineWithoutStoredCopyKeepsDefaults) {
  const SdkSettings settings = Download(logger_test::Collector::DeadBase(), false);
  // With no reply and no stored copy, every switch keeps its default of true.
  EXPECT_TRUE(settings.logEnable && settings.sessionEnable && settings.crashEnable);
}

TEST_F(SettingsDownloadTest, FailedStatusUsesTheStoredCopy) {
  // A 500 with an empty body leaves settings.db exactly as it was seeded.
  const SdkSettings settings = Download(collector_.Base(), true, "", 500);
  EXPECT_FALSE(settings.sessionEnable);
  EXPECT_EQ(StoredText(), kStored);
}

TEST_F(SettingsDownloadTest, SlowReplyUsesTheStoredCopy) {
  Json::Value reply;
  reply["route"] = "logsconf";
  reply["status"] = 200;
  reply["body"] = kFresh;
  reply["delay_ms"] = 20000;  // far beyond the 5 s receive time-out, even on a loaded machine
  Json::Value script(Json::arrayValue);
  script.append(reply);
  collector_.Script(script);
  // No reply body is passed here, so Download adds no script and the delayed reply scripted above
  // is the one served.
  const SdkSettings settings = Download(collector_.Base(), true);
  EXPECT_FALSE(settings.sessionEnable) << "the stored copy, not the late reply";
  EXPECT_EQ(StoredText(), kStored);
}

TEST_F(SettingsDownloadTest, ReplyWithABadMemberLeavesNothingBehind) {
  // Valid JSON up to a mistyped member: its type list must not join the stored copy's.
  const SdkSettings settings = Download(collector_.Base(), true,
      R"({"result":{"log":{"enable":true},"filter":{"logTypeFilter":{"enable":true,"logType":["NORMAL"]},)"
      R"("logDuplicateFilter":{"expiredTime":"soon"}}}})");
  // kStored has no filter member, so an enabled type filter or a NORMAL entry could only come from
  // the refused reply.
  EXPECT_FALSE(settings.sessionEnable) << "the stored copy applies";
  EXPECT_FALSE(settings.logTypeFilterEnable);
  EXPECT_TRUE(settings.logTypes.empty());
  EXPECT_EQ(StoredText(), kStored);
}

TEST_F(SettingsDownloadTest, ReplyThatIsNoDocumentKeepsTheStoredCopy) {
  // Markup, an empty body and a JSON array: each is refused and the stored copy stays.
  for (const char* reply : {"<html>maintenance</html>", "", "[1,2,3]"}) {
    const SdkSettings settings = Download(collector_.Base(), true, reply);
    EXPECT_FALSE(settings.sessionEnable) << reply;
    EXPECT_EQ(StoredText(), kStored) << reply;
  }
}

}  // namespace
}  // namespace plovra::logger
