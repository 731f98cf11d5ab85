// The sender's rounds against the collector: batching, stored batches, their second try, the
// folder cap, malformed stored files, and the thread's start and stop.
#include <gtest/gtest.h>

#include <set>

#include "logger/LogSender.h"
#include "logger/SdkFiles.h"
#include "logger/StoredBatches.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

// A fixed batch key puts every stored batch of these tests under one folder.
class TestQueue : public RecordQueue {
 public:
  std::string BatchKey() const override { return "senderkey"; }
};

class SenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_test::UsePrivateTempFolder();
    sender_.SetLogUrl(collector_.Base() + "/v2/log");
  }
  void Add(const char* body) { queue_.Append({{"body", AnsiToWide(body)}}); }
  void FailNext(int count) {
    Json::Value script(Json::arrayValue);
    // Each scripted entry makes the next post on the log route answer 500.
    for (int i = 0; i < count; ++i) script.append(logger_test::ParseJson(R"({"route":"log","status":500})"));
    collector_.Script(script);
  }
  // Waits for the given number of posts, then returns the body of every record in them, in order.
  // Failed posts are included.
  std::vector<std::string> Bodies(size_t posts) {
    std::vector<std::string> bodies;
    for (const auto& record : logger_test::RecordsOf(collector_.WaitReceived(posts))) {
      bodies.push_back(record["body"].asString());
    }
    return bodies;
  }
  // This is the folder where batches that failed to send are stored.
  std::wstring Folder() { return FailedLogsFolder(queue_.BatchKey()); }

  logger_test::Collector collector_;
  PlovraLoggerLogSender sender_;
  TestQueue queue_;
};

TEST_F(SenderTest, RecordsOfOneRoundGoAsOneArray) {
  Add("one");
  Add("two");
  sender_.RunRound(queue_);
  // With nothing pending and nothing stored, the round makes no request.
  sender_.RunRound(queue_);  // nothing pending, nothing stored: no request
  const Json::Value received = collector_.WaitReceived(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["kind"].asString(), "batch");
  EXPECT_EQ(received[0]["contentType"].asString(), "application/json");
  ASSERT_EQ(received[0]["records"].size(), 2u);
  EXPECT_EQ(received[0]["records"][0]["body"].asString(), "one");
  EXPECT_EQ(received[0]["records"][1]["body"].asString(), "two");
}

TEST_F(SenderTest, FailedBatchIsStoredResentOnceThenDropped) {
  FailNext(1);
  Add("first");
  sender_.RunRound(queue_);
  const auto stored = logger_test::FilesIn(Folder());
  ASSERT_EQ(stored.size(), 1u);
  // The stored name has the form time_id; the underscore separates the two parts.
  EXPECT_NE(stored[0].find(L'_'), std::wstring::npos);
  // The file holds the array text [{"body":"first"}]. "[{" takes 2 bytes and "\"body\":\"" takes
  // 8, so "first" starts at offset 10.
  EXPECT_EQ(ReadWholeFile(Folder() + L"\\" + stored[0]).find("first"), 2u + 8u) << "the batch text";

  Add("second");
  sender_.RunRound(queue_);  // delivered: brings "first" back, the file stays until it is sent
  EXPECT_EQ(logger_test::FilesIn(Folder()).size(), 1u);
  FailNext(1);
  sender_.RunRound(queue_);  // second try of "first" fails: gone for good
  EXPECT_TRUE(logger_test::FilesIn(Folder()).empty());
  sender_.RunRound(queue_);
  // The collector logs failed posts too: "first" (500), "second", then "first" again (500). The
  // fourth round found nothing to send.
  EXPECT_EQ(Bodies(3), (std::vector<std::string>{"first", "second", "first"}));
}

TEST_F(SenderTest, ReloadedBatchIsDeliveredOnce) {
  // The stored batch is sent only after the two queued ones, and exactly once across five rounds.
  StoreBatch(queue_.BatchKey(), 5, "stored-id", R"([{"body":"stored"}])");
  queue_.batches.push_back({R"([{"body":"x"}])", 10, "x"});
  queue_.batches.push_back({R"([{"body":"y"}])", 11, "y"});
  for (int round = 0; round < 5; ++round) sender_.RunRound(queue_);
  EXPECT_EQ(Bodies(3), (std::vector<std::string>{"x", "y", "stored"}));
  EXPECT_TRUE(logger_test::FilesIn(Folder()).empty());
  EXPECT_EQ(collector_.WaitReceived(0).size(), 3u);
}

TEST_F(SenderTest, FullFolderKeepsNoFurtherBatch) {
  // The folder is filled to kMaxStoredBatches. The next failed batch is then dropped instead of
  // stored, and the count stays the same.
  for (int i = 0; i < kMaxStoredBatches; ++i) StoreBatch(queue_.BatchKey(), 1000 + i, "filler", "[]");
  ASSERT_EQ(CountStoredBatches(queue_.BatchKey()), kMaxStoredBatches);
  FailNext(1);
  Add("lost");
  sender_.RunRound(queue_);
  EXPECT_EQ(CountStoredBatches(queue_.BatchKey()), kMaxStoredBatches);
  EXPECT_FALSE(StoredBatchExists(queue_.BatchKey(), 0, "lost"));
}

TEST_F(SenderTest, MalformedStoredNamesAreDeletedAndUnderscoreFirstLoads) {
  const std::wstring folder = Folder();
  ASSERT_TRUE(WriteTextFile(folder + L"\\abc_letters", "[]"));
  ASSERT_TRUE(WriteTextFile(folder + L"\\nounderscore", "[]"));
  ASSERT_TRUE(WriteTextFile(folder + L"\\_zero", R"([{"body":"zero"}])"));
  // "_zero" sorts first and loads with time 0; the next reloads meet the bad names.
  EXPECT_TRUE(StoredBatchReload(queue_));
  ASSERT_EQ(queue_.batches.size(), 1u);
  EXPECT_EQ(queue_.batches.front().time, 0);
  EXPECT_EQ(queue_.batches.front().id, "zero");
  // Each further reload meets one bad name, deletes the file and returns false. "_zero" stays
  // because it was loaded but not yet sent.
  EXPECT_FALSE(StoredBatchReload(queue_));
  EXPECT_FALSE(StoredBatchReload(queue_));
  EXPECT_EQ(logger_test::FilesIn(folder), std::vector<std::wstring>{L"_zero"});
}

TEST_F(SenderTest, ThreadStartsOnceAndStopsWithDeadNetwork) {
  PlovraLoggerLogSender& sender = GetLogSender();
  // The dead endpoint makes every post fail. Stop must still return and end the thread.
  sender.SetLogUrl(logger_test::Collector::DeadBase() + "/v2/log");
  GetLogQueue().projectKey = "stopkey";
  sender.Start();
  EXPECT_TRUE(sender.IsRunning());
  // A second Start is ignored while the thread runs.
  sender.Start();
  GetLogQueue().Append({{"body", L"never delivered"}});
  sender.Stop();
  EXPECT_FALSE(sender.IsRunning());
}

TEST_F(SenderTest, ThreadDeliversQueuedRecords) {
  PlovraLoggerLogSender& sender = GetLogSender();
  sender.SetLogUrl(collector_.Base() + "/v2/log");
  GetLogQueue().projectKey = "threadkey";
  sender.Start();
  GetLogQueue().Append({{"body", L"a"}});
  GetLogQueue().Append({{"body", L"b"}});
  std::vector<std::string> bodies;
  // The two records may arrive in one post or in two, so the loop waits for one post first, then
  // for two.
  for (size_t posts = 1; posts <= 2 && bodies.size() < 2; ++posts) bodies = Bodies(posts);
  EXPECT_EQ(bodies, (std::vector<std::string>{"a", "b"}));
  sender.Stop();
}

}  // namespace
}  // namespace plovra::logger
