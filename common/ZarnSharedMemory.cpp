/*
 * Sets up a named, page-file-backed block shared across sessions. A mutex guards each copy, and an
 * auto-reset event is signalled after each write. One side calls Create and the other calls Open
 * with the same base name. A block holds one such set at a time, and Close releases all of it.
 * Every failure along the way closes what was already made and returns the Win32 error.
 */
#include "common/ZarnSharedMemory.h"

#include <cstring>

#include "common/ZarnNullDacl.h"
#include "core/VtString.h"

SharedMemoryBlock::~SharedMemoryBlock() {
  Close();
}

void SharedMemoryBlock::MakeNames(const wchar_t* baseName) {
  const wchar_t* base = baseName ? baseName : L"";
  mappingName_ = vt::Format(L"Global\\zrm-%s", base);
  eventName_ = vt::Format(L"Global\\zrme-%s", base);
  mutexName_ = vt::Format(L"Global\\zrmm-%s", base);
}

DWORD SharedMemoryBlock::Fail(DWORD error) {
  Close();
  return error;
}

DWORD SharedMemoryBlock::Create(DWORD size, const wchar_t* baseName) {
  // An existing mapping marks the block as already set up.
  if (mapping_) return ERROR_ALREADY_ASSIGNED;
  MakeNames(baseName);
  NullDaclSecurity security;

  // CreateEventW and CreateMutexW open existing objects of the same name without failing. Only the
  // mapping check below tells a second creator apart.
  event_.reset(CreateEventW(security.Attributes(), FALSE, FALSE, eventName_.c_str()));
  if (!event_) return Fail(GetLastError());
  mutex_.reset(CreateMutexW(security.Attributes(), FALSE, mutexName_.c_str()));
  if (!mutex_) return Fail(GetLastError());
  mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0, size,
                                    mappingName_.c_str()));
  if (!mapping_) return Fail(GetLastError());
  // The mapping already existed, so another block created it. This one backs out with
  // ERROR_ALREADY_EXISTS instead of sharing it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return Fail(ERROR_ALREADY_EXISTS);
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!view_) return Fail(GetLastError());
  size_ = size;
  return 0;
}

DWORD SharedMemoryBlock::Open(const wchar_t* baseName, DWORD size) {
  if (mapping_) return ERROR_ALREADY_ASSIGNED;
  MakeNames(baseName);

  event_.reset(OpenEventW(EVENT_ALL_ACCESS, FALSE, eventName_.c_str()));
  if (!event_) return Fail(GetLastError());
  mutex_.reset(OpenMutexW(SYNCHRONIZE, FALSE, mutexName_.c_str()));
  if (!mutex_) return Fail(GetLastError());
  mapping_.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName_.c_str()));
  if (!mapping_) return Fail(GetLastError());
  // The view spans the size the caller passes here, and the creator's size bounds it.
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!view_) return Fail(GetLastError());
  size_ = size;
  return 0;
}

bool SharedMemoryBlock::Write(const void* data, DWORD length) {
  // length is checked against the view size, and copies always start at offset 0.
  if (!view_ || !data || length > size_) return false;
  WaitForSingleObject(mutex_.get(), INFINITE);
  std::memcpy(view_.get(), data, length);
  ReleaseMutex(mutex_.get());
  // The auto-reset event releases one waiter per write.
  if (event_) SetEvent(event_.get());
  return true;
}

bool SharedMemoryBlock::Read(void* data, DWORD length) const {
  if (!view_ || !data || length > size_) return false;
  WaitForSingleObject(mutex_.get(), INFINITE);
  std::memcpy(data, view_.get(), length);
  ReleaseMutex(mutex_.get());
  return true;
}

void SharedMemoryBlock::Close() {
  // ReleaseMutex has an effect only when this thread owns the mutex. The event is set before it is
  // closed so that a waiter wakes.
  if (mutex_) ReleaseMutex(mutex_.get());
  mutex_.reset();
  if (event_) SetEvent(event_.get());
  event_.reset();
  // The view is unmapped before the mapping handle is closed.
  view_.reset();
  mapping_.reset();
  mappingName_.clear();
  eventName_.clear();
  mutexName_.clear();
  size_ = 0;
}
