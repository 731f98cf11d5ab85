// Starts and stops VtCoreIpcPeer, the second process of the IPC tests and the IPC benchmark,
// and holds what both sides agree on: the peer's command line, its event names and the
// echo reply the peer computes for a request.
//
//   IpcPeerProcess peer(L"receive", name, L"echo");
//   ASSERT_TRUE(peer.WaitReady());
//   ... CVtIPC::SendIPCMessage(name.c_str(), ...)
//   // the destructor asks the peer to quit and waits for it
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/UniqueHandle.h"
#include "core/VtSync.h"

// The peer's events are named after the queue (or pipe) it serves.
inline std::wstring IpcPeerEventName(const std::wstring& name, const wchar_t* what) {
  return name + L"." + what;
}

// The reply an echo peer writes: derived from every request byte and from both sizes, so a
// reply that belongs to another request (or to nobody) does not pass.
inline void FillEchoReply(const void* request, size_t requestSize, void* reply, size_t replySize) {
  const auto* in = static_cast<const uint8_t*>(request);
  auto* out = static_cast<uint8_t*>(reply);
  for (size_t i = 0; i < replySize; ++i) {
    const uint8_t seed = static_cast<uint8_t>(i * 31 + requestSize);
    out[i] = requestSize ? static_cast<uint8_t>(in[i % requestSize] ^ seed ^ 0xA5) : seed;
  }
}

class IpcPeerProcess {
 public:
  // Runs "VtCoreIpcPeer.exe <mode> <this pid> <name> <argument>" from this program's folder.
  // The peer sets <name>.ready when it serves and ends when <name>.quit is set or this
  // process ends.
  IpcPeerProcess(const wchar_t* mode, const std::wstring& name, const std::wstring& argument);
  ~IpcPeerProcess();
  IpcPeerProcess(const IpcPeerProcess&) = delete;
  IpcPeerProcess& operator=(const IpcPeerProcess&) = delete;

  // True once the peer is ready; false when it ended (or never started) first.
  bool WaitReady();
  // Waits for the peer to end by itself; its exit code, or 0xFFFFFFFF without a process.
  DWORD WaitExitCode();

 private:
  CVtEvent ready_;
  CVtEvent quit_;
  vt::unique_handle process_;
};
