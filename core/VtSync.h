// Kernel-object wrappers of the core library: CVtEvent, CVtMutex and CVtSRWLock.
//
// Like every core class they may be copied, and a copy shares the handle of its source
// (no duplication, no reference count): only one copy may close it.
//
//   CVtEvent stop(true, false, nullptr);
//   ... another thread: stop.Set();
//   if (stop.Wait(1000) == WAIT_OBJECT_0) { ... }
#pragma once

#include <windows.h>

#include "core/VtCoreExport.h"

class VTCORE_API CVtEvent {
 public:
  CVtEvent() = default;
  // Creates the event at once; a failure leaves the handle null.
  CVtEvent(bool manualReset, bool initialState, const wchar_t* name);
  ~CVtEvent();

  long Create(bool manualReset, bool initialState, const wchar_t* name);
  BOOL Set();
  BOOL Reset();
  DWORD Wait(unsigned long milliseconds);
  // Waits for the event or the other handle: 0 the event, 1 the other, 258 time-out.
  DWORD Wait(HANDLE other, unsigned long milliseconds);
  void Close();
  operator HANDLE() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

class VTCORE_API CVtMutex {
 public:
  CVtMutex() = default;
  CVtMutex(HANDLE handle, bool owns);
  ~CVtMutex();

  long Create(const wchar_t* name, bool initialOwner, SECURITY_ATTRIBUTES* attributes);
  // The bool arguments only give the call the same shape as CVtSRWLock's.
  void Acquire(bool = false);
  DWORD Acquire(unsigned long milliseconds, bool = false);
  void Release(bool = false);
  void Close();
  operator HANDLE() const { return handle_; }

 private:
  bool owns_ = true;
  HANDLE handle_ = nullptr;
};

class VTCORE_API CVtSRWLock {
 public:
  CVtSRWLock();
  void Acquire(bool shared);
  void Release(bool shared);
  bool TryAcquire(bool shared);

 private:
  SRWLOCK lock_;
};
