/*
 * Launches VtCoreIpcPeer.exe with its ready and quit events created beforehand. WaitReady waits
 * for either the ready event or the end of the process. The destructor sets quit and gives the
 * peer 30 s before terminating it.
 */
#include "core/tests/IpcPeerProcess.h"

#include <vector>

namespace {
constexpr DWORD kQuitWaitMs = 30000;

std::wstring PeerPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Without any backslash, npos + 1 wraps to 0 and the bare file name is used.
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"VtCoreIpcPeer.exe";
}
}  // namespace

IpcPeerProcess::IpcPeerProcess(const wchar_t* mode, const std::wstring& name,
                               const std::wstring& argument)
    : ready_(true, false, IpcPeerEventName(name, L"ready").c_str()),
      quit_(true, false, IpcPeerEventName(name, L"quit").c_str()) {
  const std::wstring exe = PeerPath();
  std::wstring line = L"\"" + exe + L"\" " + mode + L" " + std::to_wstring(GetCurrentProcessId()) +
                      L" " + name + L" " + argument;
  // CreateProcessW may write to its command line, so it gets a writable, NUL-terminated copy.
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (CreateProcessW(exe.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &info)) {
    // The thread handle is closed at the end of the block. A failed start leaves process_ null,
    // and WaitReady, WaitExitCode and the destructor all check for that.
    vt::unique_handle thread(info.hThread);
    process_.reset(info.hProcess);
  }
}

IpcPeerProcess::~IpcPeerProcess() {
  if (!process_) return;
  quit_.Set();
  if (WaitForSingleObject(process_.get(), kQuitWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process_.get(), 1);
  }
}

bool IpcPeerProcess::WaitReady() {
  return process_ && ready_.Wait(process_.get(), INFINITE) == WAIT_OBJECT_0;
}

DWORD IpcPeerProcess::WaitExitCode() {
  DWORD code = 0xFFFFFFFF;
  if (process_ && WaitForSingleObject(process_.get(), INFINITE) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process_.get(), &code);
  }
  return code;
}
