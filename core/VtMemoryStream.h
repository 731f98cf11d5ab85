// CVtMemoryStream: a byte buffer with a position. It starts in an inline 4096-byte area and
// moves to the process heap when it grows; an attached stream works on someone else's buffer
// and never grows or frees it. The HTTP client reads response bodies into it.
//
//   CVtMemoryStream body;
//   body.Write("hello", 5);
//   body.Seek(0, 0);
//   char text[5];
//   body.Read(text, 5);
#pragma once

#include <objidl.h>

#include "core/VtCoreExport.h"

class VTCORE_API CVtMemoryStream {
 public:
  static constexpr int kInlineSize = 4096;

  CVtMemoryStream();
  explicit CVtMemoryStream(int growthStep);
  CVtMemoryStream(void* buffer, int size);
  ~CVtMemoryStream();
  CVtMemoryStream(const CVtMemoryStream&) = delete;
  CVtMemoryStream& operator=(const CVtMemoryStream&) = delete;

  virtual int Write(const void* data, int count);
  virtual int Read(void* buffer, int count);
  // origin: 0 from the start, 1 from the position, 2 from the length.
  virtual bool Seek(int offset, unsigned long origin);
  virtual void Flush();

  int Write(const CVtMemoryStream& other);
  int Write(const char* text);
  int Write(IStream* stream, int count);

  // Makes room for n bytes; null for an attached stream that is too small, or without memory.
  unsigned char* ReAllocate(int n);
  void Empty(bool freeMemory);
  void Attach(void* buffer, int size);
  void Attach(const CVtMemoryStream& other);
  void Detach();

  bool IsEmpty() const { return length_ <= 0; }
  unsigned char* GetData() const { return data_; }
  operator unsigned char*() const { return data_; }
  void SetLength(int length) { length_ = length; }
  int GetLength() const { return length_; }
  int GetCapacity() const { return capacity_; }
  int GetPosition() const { return position_; }

 private:
  bool OnHeap() const { return data_ != inline_; }
  void ResetToInline();

  bool attached_ = false;
  int growthStep_ = kInlineSize;
  int position_ = 0;
  int length_ = 0;
  int capacity_ = kInlineSize;
  unsigned char inline_[kInlineSize];
  unsigned char* data_ = inline_;
};
