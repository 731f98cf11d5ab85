// VtCoreIpcPeer: the second process of the IPC tests and of the IPC benchmark.
//
//   VtCoreIpcPeer receive <parent pid> <queue> echo|stall
//       serves the queue until <queue>.quit is set: echo answers with FillEchoReply; stall
//       scribbles over the reply area, sets <queue>.written and holds the request until
//       <queue>.release is set. Exit code 2 when the queue could not be created.
//   VtCoreIpcPeer send <parent pid> <queue> <threads>
//       sends one request from each of that many threads at once and checks every reply.
//       Exit code 3 when any request failed or got a reply that is not its own.
//   VtCoreIpcPeer pipe <parent pid> <name> -
//       echoes messages of one client on the message-mode pipe \\.\pipe\<name>.
// Every mode sets <name>.ready once it serves, and the peer ends with its parent.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/UniqueHandle.h"
#include "core/VtIPC.h"
#include "core/VtSync.h"
#include "core/tests/IpcPeerProcess.h"

namespace {
constexpr int kExitUsage = 1;
constexpr int kExitQueueTaken = 2;
constexpr int kExitBadReply = 3;
constexpr int kExitParentGone = 4;
constexpr DWORD kSendTimeoutMs = 60000;
constexpr DWORD kStallLimitMs = 60000;
constexpr DWORD kPipeBufferSize = 1 << 16;

struct StallEvents {
  vt::unique_handle written;
  vt::unique_handle release;
};

vt::unique_handle OpenPeerEvent(const std::wstring& name, const wchar_t* what) {
  return vt::unique_handle(
      OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, IpcPeerEventName(name, what).c_str()));
}

void SignalReady(const std::wstring& name) {
  vt::unique_handle ready = OpenPeerEvent(name, L"ready");
  SetEvent(ready.get());
}

void WaitForQuit(const std::wstring& name) {
  vt::unique_handle quit = OpenPeerEvent(name, L"quit");
  WaitForSingleObject(quit.get(), INFINITE);
}

void Echo(const wchar_t*, void* request, unsigned long requestSize, void* reply,
          unsigned long replySize, void*) {
  FillEchoReply(request, requestSize, reply, replySize);
}

void Stall(const wchar_t*, void*, unsigned long, void* reply, unsigned long replySize,
           void* context) {
  auto* events = static_cast<StallEvents*>(context);
  std::memset(reply, 0xEE, replySize);
  SetEvent(events->written.get());
  WaitForSingleObject(events->release.get(), kStallLimitMs);
}

int Receive(const std::wstring& queue, const std::wstring& behaviour) {
  StallEvents stall{OpenPeerEvent(queue, L"written"), OpenPeerEvent(queue, L"release")};
  const bool stalls = behaviour == L"stall";
  if (!CVtIPC::GetInstance().CreateIPCQueue(queue.c_str(), stalls ? &Stall : &Echo, &stall)) {
    return kExitQueueTaken;
  }
  SignalReady(queue);
  WaitForQuit(queue);
  CVtIPC::Release();
  return 0;
}

int Send(const std::wstring& queue, int threads) {
  std::atomic<int> failures = 0;
  std::latch start(threads);
  std::vector<std::thread> senders;
  for (int i = 0; i < threads; ++i) {
    senders.emplace_back([&, i] {
      // Each request names its sender, so every reply is unlike the others.
      char request[96];
      const int length = std::snprintf(request, sizeof(request), "pid %lu thread %d of %d",
                                       GetCurrentProcessId(), i, threads);
      uint8_t reply[80] = {};
      uint8_t expected[80];
      FillEchoReply(request, length, expected, sizeof(expected));
      start.arrive_and_wait();
      if (!CVtIPC::SendIPCMessage(queue.c_str(), request, length, reply, sizeof(reply),
                                  kSendTimeoutMs) ||
          std::memcmp(reply, expected, sizeof(reply)) != 0) {
        std::fprintf(stderr, "ipc_peer: %s: no or wrong reply\n", request);
        ++failures;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  return failures == 0 ? 0 : kExitBadReply;
}

int ServePipe(const std::wstring& name) {
  const std::wstring path = L"\\\\.\\pipe\\" + name;
  vt::unique_file pipe(CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX,
                                        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                        kPipeBufferSize, kPipeBufferSize, 0, nullptr));
  if (!pipe) return kExitQueueTaken;
  SignalReady(name);
  if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 0;
  std::vector<uint8_t> request(kPipeBufferSize);
  std::vector<uint8_t> reply(kPipeBufferSize);
  DWORD read = 0;
  while (ReadFile(pipe.get(), request.data(), kPipeBufferSize, &read, nullptr)) {
    // Same work as the echo queue: the reply is as long as the request.
    FillEchoReply(request.data(), read, reply.data(), read);
    DWORD written = 0;
    if (!WriteFile(pipe.get(), reply.data(), read, &written, nullptr)) break;
  }
  return 0;
}

// A peer never outlives the test or benchmark that started it.
void EndWithParent(DWORD parentId) {
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, parentId);
  std::thread([parent] {
    if (parent) WaitForSingleObject(parent, INFINITE);
    ExitProcess(kExitParentGone);
  }).detach();
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: VtCoreIpcPeer receive|send|pipe <parent pid> <name> <argument>\n");
    return kExitUsage;
  }
  const std::wstring mode = argv[1];
  const std::wstring name = argv[3];
  const std::wstring argument = argv[4];
  EndWithParent(std::wcstoul(argv[2], nullptr, 10));
  if (mode == L"receive") return Receive(name, argument);
  if (mode == L"send") return Send(name, std::stoi(argument));
  if (mode == L"pipe") return ServePipe(name);
  return kExitUsage;
}
