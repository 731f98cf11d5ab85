/*
 * Tests CVtThread's creation and its stop calls, and CVtMessageLoopThread's InitInstance, message
 * loop and ExitInstance order. Each test keeps a duplicated handle to the thread, because the
 * wrapper drops its own handle and id when stopped. The exit code read through that handle shows
 * how the thread ended: kOwnExitCode when it returned by itself, kVtTerminatedExitCode when it was
 * ended, or ExitInstance's result. WindowedLoop subclasses a message-only window so the tests can
 * see which messages MessageProcessProc takes and which are dispatched.
 */
#include "core/VtThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "core/UniqueHandle.h"
#include "core/VtSync.h"

namespace {
// Differs from kVtTerminatedExitCode, so a thread that returned by itself can be told from one
// that was ended.
constexpr DWORD kOwnExitCode = 7;
constexpr DWORD kLongWaitMs = 30000;

// Runs until its release event is set, then ends with kOwnExitCode.
unsigned __stdcall WaitForRelease(void* release) {
  // Only the event being set, or termination, ends this thread.
  static_cast<CVtEvent*>(release)->Wait(INFINITE);
  return kOwnExitCode;
}

// A second handle to the thread, to watch it after the wrapper gave its own handle up.
vt::unique_handle WatchThread(const CVtThread& thread) {
  HANDLE copy = nullptr;
  // If duplication fails, `copy` stays null and the later wait fails the test.
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return vt::unique_handle(copy);
}

DWORD ExitCodeAfterEnd(const vt::unique_handle& thread) {
  EXPECT_EQ(WaitForSingleObject(thread.get(), kLongWaitMs), WAIT_OBJECT_0);
  DWORD code = 0;
  // Read only after the wait, so the code is the final one and not the still-running value.
  GetExitCodeThread(thread.get(), &code);
  return code;
}
}  // namespace

TEST(VtThread, StopsEndOrTerminateTheThread) {
  struct Case {
    const char* what;
    bool releasedFirst;  // the thread ends by itself before the stop
    std::function<void(CVtThread&)> stop;
    DWORD exitCode;
  };
  const Case cases[] = {
      {"CloseSafeExit terminates a thread that ignores its stop", false,
       [](CVtThread& t) { t.CloseSafeExit(20, 3); }, kVtTerminatedExitCode},
      {"CloseSafeExit lets an ended thread keep its exit code", true,
       [](CVtThread& t) { t.CloseSafeExit(500, 5); }, kOwnExitCode},
      {"Close terminates a thread that outlasts the wait", false,
       [](CVtThread& t) { t.Close(50); }, kVtTerminatedExitCode},
      {"Close waits for a thread that ends", true,
       [](CVtThread& t) { t.Close(INFINITE); }, kOwnExitCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVtEvent release(true, false, nullptr);
    CVtThread thread;
    ASSERT_EQ(thread.Create(&WaitForRelease, &release, 0), S_OK);
    EXPECT_NE(thread.GetThreadId(), kVtNoThreadId);
    vt::unique_handle watch = WatchThread(thread);
    // Releasing first lets the thread end on its own before the stop, so its own exit code must
    // survive the stop.
    if (c.releasedFirst) release.Set();
    c.stop(thread);
    // Every stop path clears both the wrapper's handle and its thread id.
    EXPECT_EQ(static_cast<HANDLE>(thread), nullptr);
    EXPECT_EQ(thread.GetThreadId(), kVtNoThreadId);
    EXPECT_EQ(ExitCodeAfterEnd(watch), c.exitCode);
  }
}

TEST(VtThread, CloseWithoutWaitLeavesTheThreadRunning) {
  CVtEvent release(true, false, nullptr);
  CVtThread thread;
  // Started suspended so the watch handle exists before the thread can run. The thread is resumed
  // through that copy.
  ASSERT_EQ(thread.Create(&WaitForRelease, &release, CREATE_SUSPENDED), S_OK);
  vt::unique_handle watch = WatchThread(thread);
  ResumeThread(watch.get());
  // A zero wait neither waits for nor ends the thread: it is still running afterwards and later
  // returns its own code.
  thread.Close(0);
  EXPECT_EQ(static_cast<HANDLE>(thread), nullptr);
  EXPECT_EQ(WaitForSingleObject(watch.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  release.Set();
  EXPECT_EQ(ExitCodeAfterEnd(watch), kOwnExitCode);
}

namespace {
// A loop thread with a message-only window of its own: shows which messages the loop hands
// to MessageProcessProc and which reach the window through DispatchMessageW.
class WindowedLoop : public CVtMessageLoopThread {
 public:
  static constexpr UINT kHandledMessage = WM_APP + 1;
  static constexpr UINT kUnhandledMessage = WM_APP + 2;

  explicit WindowedLoop(int initResult) : initResult_(initResult) {}
  // Stops the loop thread before the members it uses, such as the window and events, are
  // destroyed.
  ~WindowedLoop() override { QuitThread(); }

  int InitInstance() override {
    // Created on the loop thread itself, so messages posted to the window arrive in that thread's
    // queue.
    window_ = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
    // Keeps the STATIC class's procedure so WindowProc can forward every message to it.
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Already queued when InitInstance fails: must never be read then.
    ::PostThreadMessageW(GetCurrentThreadId(), kHandledMessage, 0, 0);
    // Set only once the window and its user data are in place, so the test can post to the window
    // safely.
    windowReady.Set();
    return initResult_;
  }
  int ExitInstance() override {
    DestroyWindow(window_);
    // This value is what the test later reads as the thread's exit code.
    return 42;
  }
  void MessageProcessProc(MSG* message, void* parameter, int& handled) override {
    ++processed;
    lastParameter = parameter;
    // Marking a message as handled keeps the loop from dispatching it. The test checks this by
    // seeing it never reach WindowProc.
    if (message->message == kHandledMessage) handled = 1;
  }

  HWND window() const { return window_; }

  CVtEvent windowReady{true, false, nullptr};
  CVtEvent dispatched{true, false, nullptr};
  std::atomic<int> processed = 0;
  std::atomic<int> handledReachedWindow = 0;
  std::atomic<void*> lastParameter = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowedLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kHandledMessage) ++self->handledReachedWindow;
    if (self && message == kUnhandledMessage) self->dispatched.Set();
    // Messages that arrive before GWLP_USERDATA is set find no `self` and go to DefWindowProcW.
    return CallWindowProcW(self ? self->previous_ : DefWindowProcW, window, message, wParam, lParam);
  }

  int initResult_;
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
};
}  // namespace

TEST(VtMessageLoopThread, UnhandledMessagesReachTheWindowThroughDispatch) {
  WindowedLoop loop(1);
  int parameter = 0;
  ASSERT_EQ(loop.CreateThread(&parameter, 0), S_OK);
  ASSERT_EQ(loop.windowReady.Wait(kLongWaitMs), WAIT_OBJECT_0);
  ASSERT_NE(loop.window(), nullptr);
  // Messages of one thread arrive in order: the handled one is through before the other.
  ASSERT_TRUE(PostMessageW(loop.window(), WindowedLoop::kHandledMessage, 0, 0));
  ASSERT_TRUE(PostMessageW(loop.window(), WindowedLoop::kUnhandledMessage, 0, 0));
  ASSERT_EQ(loop.dispatched.Wait(kLongWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(loop.handledReachedWindow, 0);
  // At least three: the thread message posted in InitInstance, then the handled and unhandled
  // window messages.
  EXPECT_GE(loop.processed, 3);
  EXPECT_EQ(loop.lastParameter, &parameter);

  vt::unique_handle watch = WatchThread(loop);
  // WM_QUIT ends the loop, after which ExitInstance runs and its result becomes the exit code.
  EXPECT_NE(loop.PostThreadMessageW(WM_QUIT, 0, 0), 0);
  EXPECT_EQ(ExitCodeAfterEnd(watch), 42u);  // ExitInstance's result
}

TEST(VtMessageLoopThread, InitInstanceFailureEndsTheThreadBeforeAnyMessage) {
  WindowedLoop loop(0);
  // Suspended so the watch handle is taken before a failing InitInstance can end the thread.
  ASSERT_EQ(loop.CreateThread(nullptr, CREATE_SUSPENDED), S_OK);
  vt::unique_handle watch = WatchThread(loop);
  ResumeThread(watch.get());
  // InitInstance returned 0, so the thread ends with kVtTerminatedExitCode without reading the
  // message it had already queued, and processed stays 0.
  EXPECT_EQ(ExitCodeAfterEnd(watch), kVtTerminatedExitCode);
  EXPECT_EQ(loop.processed, 0);
}

TEST(VtMessageLoopThread, PostWithoutThreadFails) {
  CVtMessageLoopThread loop;
  // With no thread created there is nothing to post to, so the call returns 0.
  EXPECT_EQ(loop.PostThreadMessageW(WM_APP, 0, 0), 0);
  loop.QuitThread();  // nothing to stop
  EXPECT_EQ(loop.GetThreadHandle(), nullptr);
}
