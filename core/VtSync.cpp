/*
 * Thin RAII wrappers over a Win32 event, a mutex and a slim reader/writer lock. Each Create first
 * closes any handle it holds, then returns 0 or the HRESULT of the last Win32 error. The
 * destructors close what is still held, and CVtMutex closes only handles it owns, so a foreign
 * handle it wraps stays open.
 */
#include "core/VtSync.h"

#include "core/VtError.h"

CVtEvent::CVtEvent(bool manualReset, bool initialState, const wchar_t* name) {
  // The result of Create is dropped here; a caller tests the handle through operator HANDLE to
  // learn whether creation worked.
  Create(manualReset, initialState, name);
}

CVtEvent::~CVtEvent() {
  Close();
}

long CVtEvent::Create(bool manualReset, bool initialState, const wchar_t* name) {
  Close();
  handle_ = CreateEventW(nullptr, manualReset, initialState, name);
  return handle_ ? 0 : VtHresultFromLastError();
}

BOOL CVtEvent::Set() {
  return SetEvent(handle_);
}

BOOL CVtEvent::Reset() {
  return ResetEvent(handle_);
}

DWORD CVtEvent::Wait(unsigned long milliseconds) {
  return WaitForSingleObject(handle_, milliseconds);
}

DWORD CVtEvent::Wait(HANDLE other, unsigned long milliseconds) {
  // When both handles are signaled at once, the result names the event, because
  // WaitForMultipleObjects reports the lowest signaled index.
  HANDLE handles[2] = {handle_, other};
  return WaitForMultipleObjects(2, handles, FALSE, milliseconds);
}

void CVtEvent::Close() {
  if (handle_) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
}

CVtMutex::CVtMutex(HANDLE handle, bool owns) : owns_(owns), handle_(handle) {}

CVtMutex::~CVtMutex() {
  Close();
}

long CVtMutex::Create(const wchar_t* name, bool initialOwner, SECURITY_ATTRIBUTES* attributes) {
  Close();
  owns_ = true;
  handle_ = CreateMutexW(attributes, initialOwner, name);
  return handle_ ? 0 : VtHresultFromLastError();
}

void CVtMutex::Acquire(bool) {
  WaitForSingleObject(handle_, INFINITE);
}

DWORD CVtMutex::Acquire(unsigned long milliseconds, bool) {
  return WaitForSingleObject(handle_, milliseconds);
}

void CVtMutex::Release(bool) {
  ReleaseMutex(handle_);
}

void CVtMutex::Close() {
  // A handle that is not owned is left open, and handle_ keeps its value.
  if (owns_ && handle_) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
}

CVtSRWLock::CVtSRWLock() {
  InitializeSRWLock(&lock_);
}

void CVtSRWLock::Acquire(bool shared) {
  if (shared) {
    AcquireSRWLockShared(&lock_);
  } else {
    AcquireSRWLockExclusive(&lock_);
  }
}

void CVtSRWLock::Release(bool shared) {
  if (shared) {
    ReleaseSRWLockShared(&lock_);
  } else {
    ReleaseSRWLockExclusive(&lock_);
  }
}

bool CVtSRWLock::TryAcquire(bool shared) {
  return shared ? TryAcquireSRWLockShared(&lock_) != 0 : TryAcquireSRWLockExclusive(&lock_) != 0;
}
