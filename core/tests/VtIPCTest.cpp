#include "core/VtIPC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "core/VtSync.h"
#include "core/tests/IpcPeerProcess.h"

namespace {
constexpr DWORD kReplyTimeoutMs = 30000;
constexpr DWORD kLongWaitMs = 30000;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

std::vector<uint8_t> EchoOf(const std::vector<uint8_t>& request, size_t replySize) {
  std::vector<uint8_t> reply(replySize);
  FillEchoReply(request.data(), request.size(), reply.data(), replySize);
  return reply;
}

int Send(const std::wstring& queue, std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
         DWORD timeoutMs = kReplyTimeoutMs) {
  return CVtIPC::SendIPCMessage(queue.c_str(), request.data(), static_cast<unsigned long>(request.size()),
                                reply.data(), static_cast<unsigned long>(reply.size()), timeoutMs);
}

// Each test owns the process's CVtIPC, and queue names no other test (or run) uses.
class VtIPCTest : public testing::Test {
 protected:
  void SetUp() override { CVtIPC::GetInstance(); }
  void TearDown() override { CVtIPC::Release(); }

  static std::wstring QueueName(const wchar_t* suffix = L"") {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    return L"VtIPCTest-" + std::wstring(test.begin(), test.end()) + L"-" +
           std::to_wstring(GetCurrentProcessId()) + suffix;
  }
};

// Receiver in this process for the tests that look at what the callback sees.
struct Recorder {
  std::wstring path;
  std::atomic<int> requests = 0;
  CVtSRWLock lock;
  std::set<std::string> seen;

  static void Callback(const wchar_t* queuePath, void* request, unsigned long requestSize,
                       void* reply, unsigned long replySize, void* context) {
    auto* self = static_cast<Recorder*>(context);
    self->path = queuePath;
    self->lock.Acquire(false);
    self->seen.emplace(static_cast<const char*>(request), requestSize);
    self->lock.Release(false);
    ++self->requests;
    FillEchoReply(request, requestSize, reply, replySize);
  }
};
}  // namespace

TEST_F(VtIPCTest, RequestAndReplyOfManySizesCrossProcesses) {
  const std::wstring queue = QueueName();
  IpcPeerProcess peer(L"receive", queue, L"echo");
  ASSERT_TRUE(peer.WaitReady());

  struct Case { size_t request; size_t reply; int result; };
  const Case cases[] = {
      {1, 1, 1},      {0, 8, 1},        {8, 0, 1},           {16, 4096, 1},
      {4096, 16, 1},  {1052, 1052, 1},  {65536, 65536, 1},   {(1 << 20) + 3, 5, 1},
      {0, 0, 0},  // nothing to carry: no section, no call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " -> " << c.reply);
    std::vector<uint8_t> request = Pattern(c.request, static_cast<uint8_t>(c.request + 1));
    std::vector<uint8_t> reply = Pattern(c.reply, 0x3C);
    const std::vector<uint8_t> before = reply;
    ASSERT_EQ(Send(queue, request, reply), c.result);
    EXPECT_EQ(reply, c.result ? EchoOf(request, c.reply) : before);
  }

  // Queue names ignore case, like the names of every object of a call.
  std::wstring upperCase = queue;
  CharUpperBuffW(upperCase.data(), static_cast<DWORD>(upperCase.size()));
  ASSERT_NE(upperCase, queue);
  std::vector<uint8_t> request = Pattern(24, 3);
  std::vector<uint8_t> reply(24);
  EXPECT_EQ(Send(upperCase, request, reply), 1);
  EXPECT_EQ(reply, EchoOf(request, 24));
}

TEST_F(VtIPCTest, SixtyConcurrentSendersEachGetTheirOwnReply) {
  const std::wstring queue = QueueName();
  Recorder recorder;
  ASSERT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 1);

  // Three processes of twenty threads each, all released at once; each checks its replies.
  IpcPeerProcess first(L"send", queue, L"20");
  IpcPeerProcess second(L"send", queue, L"20");
  IpcPeerProcess third(L"send", queue, L"20");
  EXPECT_EQ(first.WaitExitCode(), 0u);
  EXPECT_EQ(second.WaitExitCode(), 0u);
  EXPECT_EQ(third.WaitExitCode(), 0u);
  EXPECT_EQ(recorder.requests, 60);
  EXPECT_EQ(recorder.seen.size(), 60u);
}

TEST_F(VtIPCTest, SendingToMissingQueueFailsAtOnce) {
  std::vector<uint8_t> request = Pattern(16, 1);
  std::vector<uint8_t> reply = Pattern(16, 2);
  const std::vector<uint8_t> before = reply;
  // An infinite time-out: a sender that waited here would never come back.
  EXPECT_EQ(Send(QueueName(), request, reply, INFINITE), 0);
  EXPECT_EQ(reply, before);
}

TEST_F(VtIPCTest, NameServedInThisProcessCannotBeTakenTwice) {
  const std::wstring queue = QueueName();
  Recorder recorder;
  ASSERT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 1);
  EXPECT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 0);
  // Another process neither.
  IpcPeerProcess peer(L"receive", queue, L"echo");
  EXPECT_FALSE(peer.WaitReady());
  EXPECT_EQ(peer.WaitExitCode(), 2u);

  // Release frees the name for a new queue, which serves.
  CVtIPC::Release();
  ASSERT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 1);
  std::vector<uint8_t> request = Pattern(32, 9);
  std::vector<uint8_t> reply(32);
  EXPECT_EQ(Send(queue, request, reply), 1);
  EXPECT_EQ(reply, EchoOf(request, 32));
}

TEST_F(VtIPCTest, NameServedInAnotherProcessCannotBeTaken) {
  const std::wstring queue = QueueName();
  IpcPeerProcess peer(L"receive", queue, L"echo");
  ASSERT_TRUE(peer.WaitReady());
  Recorder recorder;
  EXPECT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 0);
}

TEST_F(VtIPCTest, CallbackSeesTheMailslotPathCutTo127Characters) {
  const std::wstring shortName = QueueName();
  // Long enough for a cut path, short enough for the names of a call to fit whole.
  const std::wstring longName = QueueName(std::wstring(127 - shortName.size(), L'x').c_str());
  for (const std::wstring& queue : {shortName, longName}) {
    Recorder recorder;
    ASSERT_EQ(CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), &Recorder::Callback, &recorder), 1);
    std::vector<uint8_t> request = Pattern(4, 1);
    std::vector<uint8_t> reply(4);
    ASSERT_EQ(Send(queue, request, reply), 1);
    EXPECT_EQ(recorder.path, (L"\\\\.\\mailslot\\vtipc\\" + queue).substr(0, 127));
  }
}

TEST_F(VtIPCTest, UnansweredRequestTimesOutAndLeavesReplyUntouched) {
  const std::wstring queue = QueueName();
  CVtEvent written(true, false, IpcPeerEventName(queue, L"written").c_str());
  CVtEvent release(true, false, IpcPeerEventName(queue, L"release").c_str());
  IpcPeerProcess peer(L"receive", queue, L"stall");
  ASSERT_TRUE(peer.WaitReady());

  // The peer scribbles over the reply area at once and then holds the request past the
  // time-out: none of its bytes may reach the caller's buffer.
  std::vector<uint8_t> request = Pattern(64, 1);
  std::vector<uint8_t> reply = Pattern(256, 0x11);
  const std::vector<uint8_t> before = reply;
  EXPECT_EQ(Send(queue, request, reply, 3000), 0);
  EXPECT_EQ(reply, before);
  EXPECT_EQ(written.Wait(kLongWaitMs), WAIT_OBJECT_0);  // the request did reach the peer
  release.Set();
}

TEST_F(VtIPCTest, ForeignRecordsAreDroppedAndTheQueueKeepsServing) {
  const std::wstring queue = QueueName();
  IpcPeerProcess peer(L"receive", queue, L"echo");
  ASSERT_TRUE(peer.WaitReady());

  // Objects named like those of a call to the queue: a real event and a section far smaller
  // than the record claims.
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  const std::wstring callName = L"Session\\" + std::to_wstring(session) + L"\\" + queue + L"-foreign";
  CVtEvent callEvent(true, false, (callName + L"EVENT").c_str());
  vt::unique_handle smallSection(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, callName.c_str()));
  ASSERT_TRUE(callEvent);
  ASSERT_TRUE(smallSection);
  // Objects of any other name, which the queue must never signal or write.
  const std::wstring otherEventName = queue + L".other-event";
  const std::wstring otherSectionName = queue + L".other-section";
  CVtEvent otherEvent(true, false, otherEventName.c_str());
  vt::unique_handle otherSection(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                    4096, otherSectionName.c_str()));
  ASSERT_TRUE(otherEvent);
  ASSERT_TRUE(otherSection);

  const auto record = [](const std::wstring& section, const std::wstring& event, uint32_t size) {
    std::vector<uint8_t> bytes(1052, 0);
    section.copy(reinterpret_cast<wchar_t*>(&bytes[0]), 259);
    event.copy(reinterpret_cast<wchar_t*>(&bytes[524]), 259);
    for (size_t offset : {520, 1044, 1048}) std::memcpy(&bytes[offset], &size, 4);
    return bytes;
  };
  struct Case { const char* what; std::vector<uint8_t> bytes; };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"one byte short", std::vector<uint8_t>(1051, 0x42)},
      {"too long", std::vector<uint8_t>(1500, 0)},
      {"names without end", std::vector<uint8_t>(1052, 0xFF)},
      {"objects of another name", record(otherSectionName, otherEventName, 16)},
      {"event not the section's", record(callName, otherEventName, 16)},
      {"sizes beyond the section", record(callName, callName + L"EVENT", 0x7FFFFFFF)},
  };
  const std::wstring mailslotName = L"\\\\.\\mailslot\\vtipc\\" + queue;
  vt::unique_file mailslot(CreateFileW(mailslotName.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(mailslot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD written = 0;
    // Windows refuses messages beyond the mailslot's maximum; Wine delivers them cut.
    WriteFile(mailslot.get(), c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, nullptr);
  }
  // The section could not serve that request: the peer answers without the callback.
  EXPECT_EQ(callEvent.Wait(kLongWaitMs), WAIT_OBJECT_0);

  std::vector<uint8_t> request = Pattern(100, 5);
  std::vector<uint8_t> reply(100);
  EXPECT_EQ(Send(queue, request, reply), 1);
  EXPECT_EQ(reply, EchoOf(request, 100));
  // Records are served in order, so the ones before the answered request are all through.
  EXPECT_EQ(otherEvent.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
  vt::unique_view otherView(MapViewOfFile(otherSection.get(), FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(otherView);
  const auto* otherBytes = static_cast<const uint8_t*>(otherView.get());
  EXPECT_TRUE(std::all_of(otherBytes, otherBytes + 4096, [](uint8_t b) { return b == 0; }));
}
