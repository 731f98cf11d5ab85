// Thread wrappers of the core library.
//
// CVtThread owns one C run-time thread and knows how to stop it: Close waits and then
// terminates, CloseSafeExit polls a few rounds after a stop request and then terminates.
// CVtMessageLoopThread runs a Win32 message loop and hands each message to MessageProcessProc;
// what it leaves unhandled goes to DispatchMessageW (so windows of the thread work).
//
// Like every core class they may be copied, and a copy shares the handle of its source
// (no duplication, no reference count): only one copy may close it.
//
//   class CWorker : public CVtMessageLoopThread {
//     void MessageProcessProc(MSG* msg, void* param, int& handled) override { ... handled = 1; }
//   };
//   CWorker worker;
//   worker.CreateThread(nullptr, 0);
//   worker.PostThreadMessageW(WM_APP, 0, 0);
//   worker.QuitThread();
#pragma once

#include <windows.h>

#include "core/VtCoreExport.h"

// The thread id of a wrapper without a thread.
constexpr DWORD kVtNoThreadId = 0xFFFFFFFF;
// The exit code of a thread that was terminated, or whose InitInstance failed.
constexpr DWORD kVtTerminatedExitCode = 0xFFFFFFFF;

class VTCORE_API CVtThread {
 public:
  using StartFunction = unsigned(__stdcall*)(void*);

  CVtThread() = default;
  CVtThread(const CVtThread&) = default;
  CVtThread& operator=(const CVtThread&) = default;
  // Terminates a thread that is still held: owners call Close or CloseSafeExit first.
  virtual ~CVtThread();

  // Starts the thread with _beginthreadex; flags are creation flags (CREATE_SUSPENDED).
  // 0, or E_FAIL when it could not be started.
  long Create(StartFunction start, void* argument, unsigned flags);
  // Waits up to milliseconds and terminates on time-out; 0 gives the handle up without
  // waiting and leaves the thread running.
  void Close(unsigned long milliseconds);
  // Orderly stop after a stop request: polls every interval ms and terminates the thread
  // after the given number of rounds.
  void CloseSafeExit(unsigned long interval, unsigned long rounds);

  DWORD GetThreadId() const { return threadId_; }
  operator HANDLE() const { return handle_; }

 protected:
  // Closes the handle and returns to the state without a thread (the thread itself is untouched).
  void ReleaseHandle();

  DWORD threadId_ = kVtNoThreadId;
  HANDLE handle_ = nullptr;
};

class VTCORE_API CVtMessageLoopThread : public CVtThread {
 public:
  CVtMessageLoopThread() = default;
  CVtMessageLoopThread(const CVtMessageLoopThread&) = default;
  CVtMessageLoopThread& operator=(const CVtMessageLoopThread&) = default;
  // Posts WM_QUIT and stops the thread as QuitThread does. A derived class whose handlers
  // must not run during its own destruction calls QuitThread in its destructor.
  ~CVtMessageLoopThread() override;

  // Runs on the thread before the loop; 0 ends the thread at once with 0xFFFFFFFF.
  virtual int InitInstance();
  // Runs on the thread after WM_QUIT; its result is the thread's exit code.
  virtual int ExitInstance();
  // Sees every message first; what it leaves with handled == 0 goes to DispatchMessageW.
  virtual void MessageProcessProc(MSG* message, void* parameter, int& handled);

  // Starts the loop; parameter is handed to every MessageProcessProc call.
  long CreateThread(void* parameter, unsigned flags);
  // Posts WM_QUIT, then CloseSafeExit(500, 5).
  void QuitThread();
  // The Win32 result, or 0 when there is no thread.
  int PostThreadMessageW(unsigned message, WPARAM wParam, LPARAM lParam);
  HANDLE GetThreadHandle() const { return handle_; }

 private:
  struct StartBlock {
    CVtMessageLoopThread* self = nullptr;
    void* parameter = nullptr;
  };

  static unsigned __stdcall BackgroundMessageProc(void* startBlock);

  StartBlock startBlock_;
};
