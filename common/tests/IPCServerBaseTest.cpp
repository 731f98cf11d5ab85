/*
 * Starts a server derived from CZARNIPCServerBase on a unique queue, then has a peer process send
 * it records of chosen request and reply sizes, with or without their magic values. The peer's
 * exit code tells whether the reply came back answered. TestServer counts how many records reached
 * DispatchRequest and keeps the path and value it was given.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "common/ZarnIPCServerBase.h"
#include "common/tests/TestSupport.h"

namespace {

// Exit codes of the ipc-send peer that the tests compare against. kAnswered means the reply was
// marked by DispatchRequest; kUnchanged means it came back untouched.
constexpr DWORD kAnswered = 10;
constexpr DWORD kUnchanged = 11;

// Counts the calls that got through and marks their reply.
class TestServer : public CZARNIPCServerBase<TestServer> {
 public:
  void DispatchRequest(const wchar_t* queuePath, void* request, DWORD requestSize, void* reply, DWORD replySize,
                       void** value) override {
    ++calls;
    lastPath = queuePath;
    lastValue = *value;
    // Clearing the status field, four bytes before the end of the header, is what marks the reply
    // as answered.
    static_cast<BYTE*>(reply)[kZarnIPCHeaderSize - 4] = 0;  // status 0 in the reply header
  }
  std::atomic<int> calls{0};
  std::wstring lastPath;
  void* lastValue = nullptr;
};

class IPCServerBase : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = test::UniqueName(L"zarn-test-");
    ASSERT_TRUE(server_.IsStopped());
    // Create is given &value_, which DispatchRequest later receives through its value argument.
    ASSERT_TRUE(server_.Create(queue_.c_str(), &value_));
    ASSERT_FALSE(server_.IsStopped());
  }
  void TearDown() override { CVtIPC::Release(); }

  DWORD Send(DWORD requestSize, DWORD replySize, bool requestMagic, bool replyMagic) {
    return test::RunPeer({L"ipc-send", queue_, std::to_wstring(requestSize), std::to_wstring(replySize),
                          requestMagic ? L"1" : L"0", replyMagic ? L"1" : L"0"});
  }

  int value_ = 0;
  std::wstring queue_;
  TestServer server_;
};

TEST_F(IPCServerBase, ValidRecordFromAnotherProcessReachesDispatchRequest) {
  EXPECT_EQ(Send(152, 272, true, true), kAnswered);
  EXPECT_EQ(server_.calls, 1);
  // The server listens on a mailslot path built from the queue name.
  EXPECT_EQ(server_.lastPath, L"\\\\.\\mailslot\\vtipc\\" + queue_);
  EXPECT_EQ(server_.lastValue, &value_);
}

TEST_F(IPCServerBase, RecordsWithoutAFullHeaderOrMagicAreDropped) {
  struct Case {
    DWORD requestSize;
    DWORD replySize;
    bool requestMagic;
    bool replyMagic;
  };
  // 144 bytes is the smallest size accepted for each part. A record one byte short on either side,
  // missing a magic on either side, or only 4 bytes long is dropped before dispatch.
  const Case cases[] = {{143, 144, true, true}, {144, 143, true, true}, {144, 144, false, true},
                        {144, 144, true, false}, {4, 4, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.requestSize, c.replySize, c.requestMagic, c.replyMagic), kUnchanged)
        << c.requestSize << " " << c.replySize << " " << c.requestMagic << c.replyMagic;
  }
  EXPECT_EQ(server_.calls, 0);
  // Dropped records must not stop the server from answering the next valid one.
  EXPECT_EQ(Send(144, 144, true, true), kAnswered) << "the queue still serves";
}

TEST_F(IPCServerBase, SecondServerOfTheSameNameFailsAndStaysStopped) {
  TestServer second;
  // server_ already holds this name, so the second Create fails and leaves its object stopped.
  EXPECT_FALSE(second.Create(queue_.c_str(), nullptr));
  EXPECT_TRUE(second.IsStopped());
  server_.Close();
  EXPECT_TRUE(server_.IsStopped());
}

}  // namespace
