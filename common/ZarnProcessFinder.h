// Finds a process by executable name within one session (or attaches to a known id), can end it,
// and watches it on a thread of its own: the exit callback gets the process's exit code when it
// ends, or 259 (still active) once when the watch is stopped first.
//
//   CZARNProcessFinder finder;
//   if (finder.Find(L"zarnui.exe", sessionId) == 0)
//     finder.StartWatch([](DWORD code) { ... runs on the watcher thread ... });
//   ...
//   finder.Close();   // stops the watch, then lets the process go
#pragma once

#include <windows.h>

#include <functional>

#include "core/UniqueHandle.h"
#include "core/VtSync.h"
#include "core/VtThread.h"

class CZARNProcessFinder {
 public:
  using ExitCallback = std::function<void(DWORD exitCode)>;
  static constexpr DWORD kNotFound = 0xFFFFFFFF;
  // 0xFFFFFFFF as a session asks for the caller's own session.
  static constexpr DWORD kCurrentSession = 0xFFFFFFFF;

  CZARNProcessFinder() = default;
  CZARNProcessFinder(const CZARNProcessFinder&) = delete;
  CZARNProcessFinder& operator=(const CZARNProcessFinder&) = delete;
  virtual ~CZARNProcessFinder();

  // Win32 error codes: 0 attached, 2 when no such process runs in the session.
  virtual DWORD Find(const wchar_t* executableName, DWORD sessionId);
  virtual DWORD Attach(DWORD processId);
  // Stops the watch first (the watcher waits on the handle), then closes the handle.
  virtual void Close();
  // 0 without a process, for one that already ended, or when it was terminated.
  virtual DWORD Terminate();
  virtual bool GetExitCode(DWORD* exitCode);
  // Starts the watcher unless one was started and not stopped (the new callback is then dropped).
  // Returns 0.
  virtual DWORD StartWatch(ExitCallback callback);
  // Wakes the watcher (which calls the callback with the current code) and waits for it to end.
  // Must not be called from the callback.
  virtual void StopWatch();
  // The id of the first process of that name in the session, or kNotFound (error set then).
  virtual DWORD FindProcessId(const wchar_t* executableName, DWORD sessionId, DWORD* error);

  DWORD GetProcessId() const { return processId_; }
  bool IsFound() const { return found_ != 0; }

 private:
  static unsigned __stdcall WatcherProc(void* finder);
  void Watch();

  vt::unique_handle process_;
  DWORD processId_ = 0;
  int found_ = 0;
  CVtThread watcher_;
  CVtEvent stopEvent_;
  ExitCallback callback_;
};
