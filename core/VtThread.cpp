/*
 * Holds a C run-time thread handle and stops the thread: Close waits and then terminates,
 * CloseSafeExit polls and then terminates, and ReleaseHandle returns the wrapper to the state
 * without a thread. CVtMessageLoopThread starts BackgroundMessageProc with a start block that
 * points back at the object. That procedure runs InitInstance, pumps messages through
 * MessageProcessProc until WM_QUIT and returns the value of ExitInstance. QuitThread posts the
 * WM_QUIT and then polls.
 */
#include "core/VtThread.h"

#include <process.h>

namespace {
constexpr DWORD kFirstPollDelayMs = 10;
constexpr unsigned long kQuitPollInterval = 500;
constexpr unsigned long kQuitPollRounds = 5;
}  // namespace

CVtThread::~CVtThread() {
  if (handle_) {
    TerminateThread(handle_, kVtTerminatedExitCode);
    ReleaseHandle();
  }
}

long CVtThread::Create(StartFunction start, void* argument, unsigned flags) {
  unsigned id = 0;
  const uintptr_t thread = _beginthreadex(nullptr, 0, start, argument, flags, &id);
  if (thread == 0) {
    return E_FAIL;
  }
  handle_ = reinterpret_cast<HANDLE>(thread);
  threadId_ = id;
  return S_OK;
}

void CVtThread::Close(unsigned long milliseconds) {
  if (!handle_) return;
  if (milliseconds != 0 && WaitForSingleObject(handle_, milliseconds) == WAIT_TIMEOUT) {
    TerminateThread(handle_, kVtTerminatedExitCode);
  }
  ReleaseHandle();
}

void CVtThread::CloseSafeExit(unsigned long interval, unsigned long rounds) {
  if (!handle_) return;
  // With interval 500 and rounds 5, a thread still running after this 10 ms delay is checked
  // before each of five 500 ms sleeps and is terminated after the fifth sleep, about 2.5 s later.
  Sleep(kFirstPollDelayMs);
  for (unsigned long round = 0; WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;) {
    Sleep(interval);
    if (++round >= rounds) {
      TerminateThread(handle_, kVtTerminatedExitCode);
      break;
    }
  }
  ReleaseHandle();
}

void CVtThread::ReleaseHandle() {
  CloseHandle(handle_);
  handle_ = nullptr;
  threadId_ = kVtNoThreadId;
}

CVtMessageLoopThread::~CVtMessageLoopThread() {
  QuitThread();
}

int CVtMessageLoopThread::InitInstance() {
  return 1;
}

int CVtMessageLoopThread::ExitInstance() {
  return 0;
}

void CVtMessageLoopThread::MessageProcessProc(MSG*, void*, int&) {}

long CVtMessageLoopThread::CreateThread(void* parameter, unsigned flags) {
  // The thread reads startBlock_ through a pointer and calls through self for its whole life, so
  // the object must outlive the thread.
  startBlock_ = {this, parameter};
  return Create(&CVtMessageLoopThread::BackgroundMessageProc, &startBlock_, flags);
}

void CVtMessageLoopThread::QuitThread() {
  if (!handle_) return;
  ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  CloseSafeExit(kQuitPollInterval, kQuitPollRounds);
}

int CVtMessageLoopThread::PostThreadMessageW(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (!handle_) return 0;
  return ::PostThreadMessageW(threadId_, message, wParam, lParam);
}

unsigned __stdcall CVtMessageLoopThread::BackgroundMessageProc(void* startBlock) {
  const StartBlock block = *static_cast<StartBlock*>(startBlock);
  // The thread's message queue exists only after its first message call; make it now so
  // that messages posted while InitInstance runs are kept, not refused.
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

  if (block.self->InitInstance() == 0) {
    return kVtTerminatedExitCode;
  }
  // GetMessageW returns 0 for WM_QUIT and -1 on error, so the loop ends in both cases and
  // ExitInstance still runs.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    int handled = 0;
    block.self->MessageProcessProc(&message, block.parameter, handled);
    if (!handled) {
      DispatchMessageW(&message);
    }
  }
  return static_cast<unsigned>(block.self->ExitInstance());
}
