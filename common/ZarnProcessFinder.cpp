/*
 * Holds one opened process handle, found by name and session in a Toolhelp snapshot or given by
 * id. It can terminate that process or run a watcher thread that waits for it to exit. The watcher
 * waits on the process handle and a stop event together, then calls the stored callback with the
 * exit code. StopWatch signals the event and waits for that thread. Close stops the watch before
 * releasing the handle, since the watcher reads both.
 */
#include "common/ZarnProcessFinder.h"

#include <tlhelp32.h>

namespace {

// SYNCHRONIZE lets the watcher wait on the handle, PROCESS_QUERY_INFORMATION serves
// GetExitCodeProcess and PROCESS_TERMINATE serves Terminate.
constexpr DWORD kProcessAccess = SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE;  // 0x100401
// Both values are passed to CloseSafeExit when the watcher is stopped.
constexpr unsigned long kStopPollIntervalMs = 500;
constexpr unsigned long kStopPollRounds = 5;

}  // namespace

CZARNProcessFinder::~CZARNProcessFinder() {
  // A watcher still running would outlive the object it reads.
  Close();
}

DWORD CZARNProcessFinder::FindProcessId(const wchar_t* executableName, DWORD sessionId, DWORD* error) {
  vt::unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    if (error) *error = GetLastError();
    return kNotFound;
  }
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snapshot.get(), &entry)) {
    if (error) *error = GetLastError();
    return kNotFound;
  }
  do {
    // The name is matched case-insensitively against the snapshot's bare executable name. A null
    // name matches nothing, so the result is kNotFound with error untouched.
    if (!executableName || _wcsicmp(entry.szExeFile, executableName) != 0) continue;
    DWORD processSession = 0;
    // A process whose session can't be read is skipped. error keeps the last such failure and
    // stays set even when a later match is returned.
    if (!ProcessIdToSessionId(entry.th32ProcessID, &processSession)) {
      if (error) *error = GetLastError();
      continue;
    }
    if (processSession == sessionId) return entry.th32ProcessID;
  } while (Process32NextW(snapshot.get(), &entry));
  return kNotFound;
}

DWORD CZARNProcessFinder::Find(const wchar_t* executableName, DWORD sessionId) {
  // kCurrentSession is replaced by this process's own session before the search.
  if (sessionId == kCurrentSession && !ProcessIdToSessionId(GetCurrentProcessId(), &sessionId)) {
    return GetLastError();
  }
  const DWORD processId = FindProcessId(executableName, sessionId, nullptr);
  if (processId == kNotFound) return ERROR_FILE_NOT_FOUND;
  return Attach(processId);
}

DWORD CZARNProcessFinder::Attach(DWORD processId) {
  // The current handle is replaced only when the new one opens. On failure the previously attached
  // process stays attached.
  vt::unique_handle process(OpenProcess(kProcessAccess, FALSE, processId));
  if (!process) return GetLastError();
  process_ = std::move(process);
  processId_ = processId;
  found_ = 1;
  return 0;
}

void CZARNProcessFinder::Close() {
  StopWatch();
  process_.reset();
  processId_ = 0;
  found_ = 0;
}

DWORD CZARNProcessFinder::Terminate() {
  if (!process_) return 0;
  // A zero-length wait that returns signalled means the process already ended, which counts as
  // success.
  if (WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) return 0;
  return TerminateProcess(process_.get(), 0) ? 0 : GetLastError();
}

bool CZARNProcessFinder::GetExitCode(DWORD* exitCode) {
  if (!process_ || !exitCode) return false;
  return GetExitCodeProcess(process_.get(), exitCode) != FALSE;
}

DWORD CZARNProcessFinder::StartWatch(ExitCallback callback) {
  // An existing watcher thread means a watch is running, so this call changes nothing.
  if (static_cast<HANDLE>(watcher_)) return 0;
  if (stopEvent_.Create(false, false, nullptr) != 0) return 0;
  // Stored before the thread starts: a process that is already gone is reported at once.
  callback_ = std::move(callback);
  // When the thread can't start, the callback and event are dropped again; the call still returns
  // 0.
  if (watcher_.Create(&CZARNProcessFinder::WatcherProc, this, 0) != 0) {
    callback_ = nullptr;
    stopEvent_.Close();
  }
  return 0;
}

void CZARNProcessFinder::StopWatch() {
  if (!static_cast<HANDLE>(watcher_)) return;
  stopEvent_.Set();
  watcher_.CloseSafeExit(kStopPollIntervalMs, kStopPollRounds);
  stopEvent_.Close();
}

unsigned __stdcall CZARNProcessFinder::WatcherProc(void* finder) {
  static_cast<CZARNProcessFinder*>(finder)->Watch();
  return 0;
}

void CZARNProcessFinder::Watch() {
  HANDLE handles[2] = {process_.get(), stopEvent_};
  DWORD result = 0;
  do {
    result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  } while (result == WAIT_ABANDONED_0 + 1);
  if (!callback_) return;
  DWORD exitCode = 0;
  // An exit code that can't be read is reported as 0xFFFFFFFF.
  if (!GetExitCode(&exitCode)) exitCode = 0xFFFFFFFF;
  callback_(exitCode);
}
