// A named shared memory block for handing a fixed-size record to another process: a page-file
// mapping ("Global\zrm-<base>"), a mutex guarding its contents ("Global\zrmm-<base>") and an
// auto-reset event announcing each write ("Global\zrme-<base>"). One process creates the block,
// others open it by the same base name. The record sits at offset 0; the block adds no header.
//
//   SharedMemoryBlock block;                       // writer
//   if (block.Create(sizeof(Record), name) == 0) block.Write(&record, sizeof(record));
//   SharedMemoryBlock view;                        // reader
//   if (view.Open(name, sizeof(Record)) == 0) { WaitForSingleObject(view.EventHandle(), ...); view.Read(...); }
#pragma once

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"

class SharedMemoryBlock {
 public:
  SharedMemoryBlock() = default;
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;
  ~SharedMemoryBlock();

  // Win32 error codes: 0 success, 85 this object is already open, 183 a block of that name exists
  // (a creator never attaches to an existing block). A failure leaves the object closed.
  DWORD Create(DWORD size, const wchar_t* baseName);
  DWORD Open(const wchar_t* baseName, DWORD size);

  // Copies under the mutex, then signals the event. False when not open or `length` exceeds the
  // block.
  bool Write(const void* data, DWORD length);
  // Copies `length` bytes from offset 0 under the mutex. False when not open or too small.
  bool Read(void* data, DWORD length) const;

  // Wakes a waiting reader, then closes everything. Safe on a closed block.
  void Close();

  bool IsOpen() const { return static_cast<bool>(mapping_); }
  DWORD Size() const { return size_; }
  HANDLE EventHandle() const { return event_.get(); }
  const std::wstring& MappingName() const { return mappingName_; }
  const std::wstring& EventName() const { return eventName_; }
  const std::wstring& MutexName() const { return mutexName_; }

 private:
  void MakeNames(const wchar_t* baseName);
  // Closes what is open and hands back `error`.
  DWORD Fail(DWORD error);

  vt::unique_handle mapping_;
  std::wstring mappingName_;
  std::wstring eventName_;
  std::wstring mutexName_;
  vt::unique_handle mutex_;
  DWORD size_ = 0;
  vt::unique_view view_;
  vt::unique_handle event_;
};
