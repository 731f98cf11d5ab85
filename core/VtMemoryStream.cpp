/*
 * A growable byte buffer with a read/write position. Data starts in the inline area, and
 * ReAllocate moves it to a process-heap block once a write needs more room. Attach makes the
 * stream work on a caller's buffer, which it never grows or frees. Every path that drops a buffer
 * (the destructor, Empty, Attach and Detach) frees the heap block only when it is owned, meaning
 * not attached and not inline. length_ is the highest position reached, and position_ is where the
 * next Read or Write starts.
 */
#include "core/VtMemoryStream.h"

#include <cstring>

CVtMemoryStream::CVtMemoryStream() = default;

// A zero or negative step falls back to kInlineSize, so ReAllocate never divides by zero for an
// owned buffer.
CVtMemoryStream::CVtMemoryStream(int growthStep) : growthStep_(growthStep > 0 ? growthStep : kInlineSize) {}

CVtMemoryStream::CVtMemoryStream(void* buffer, int size) {
  Attach(buffer, size);
}

CVtMemoryStream::~CVtMemoryStream() {
  if (!attached_ && OnHeap()) HeapFree(GetProcessHeap(), 0, data_);
}

void CVtMemoryStream::ResetToInline() {
  attached_ = false;
  data_ = inline_;
  capacity_ = kInlineSize;
  position_ = 0;
  length_ = 0;
}

// Returns the current buffer whenever it already holds n bytes, so an attached buffer can still be
// written up to its size.
unsigned char* CVtMemoryStream::ReAllocate(int n) {
  if (capacity_ >= n) return data_;
  if (attached_ || n < 0) return nullptr;
  // Rounds up past n to whole growth steps: with step 4096 and n = 5000 this gives (1 + 1) * 4096
  // = 8192.
  const long long grown = (static_cast<long long>(n) / growthStep_ + 1) * growthStep_;
  if (grown > 0x7FFFFFFF) return nullptr;
  const int newCapacity = static_cast<int>(grown);
  void* block;
  if (OnHeap()) {
    block = HeapReAlloc(GetProcessHeap(), 0, data_, newCapacity);
  } else {
    block = HeapAlloc(GetProcessHeap(), 0, newCapacity);
    // Only the first length_ bytes are copied out of the inline area; bytes beyond the length are
    // not kept.
    if (block) std::memcpy(block, inline_, length_);
  }
  if (!block) return nullptr;
  data_ = static_cast<unsigned char*>(block);
  capacity_ = newCapacity;
  return data_;
}

int CVtMemoryStream::Write(const void* data, int count) {
  if (count <= 0) return 0;
  // The end position is checked in 64 bits first, so position_ + count cannot overflow the int
  // passed to ReAllocate.
  if (static_cast<long long>(position_) + count > 0x7FFFFFFF) return 0;
  if (!ReAllocate(position_ + count)) return 0;
  std::memcpy(data_ + position_, data, count);
  position_ += count;
  // Writing inside the existing data leaves length_ alone; only writing past the end extends it.
  if (position_ > length_) length_ = position_;
  return count;
}

int CVtMemoryStream::Write(const CVtMemoryStream& other) {
  return Write(other.data_, other.length_);
}

int CVtMemoryStream::Write(const char* text) {
  return text ? Write(text, static_cast<int>(std::strlen(text))) : 0;
}

int CVtMemoryStream::Write(IStream* stream, int count) {
  if (!stream || count <= 0) return 0;
  // The end must stay a valid int, or the growth check below would pass and let the read
  // run past the buffer.
  if (static_cast<long long>(position_) + count > 0x7FFFFFFF) return 0;
  LARGE_INTEGER start{};
  // The source is read from its start, whatever its own position was.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return 0;
  if (!ReAllocate(position_ + count)) return 0;
  ULONG read = 0;
  if (FAILED(stream->Read(data_ + position_, static_cast<ULONG>(count), &read))) return 0;
  position_ += static_cast<int>(read);
  if (position_ > length_) length_ = position_;
  return static_cast<int>(read);
}

int CVtMemoryStream::Read(void* buffer, int count) {
  // data_ is null only after Attach with a null buffer; that case returns -1.
  if (!data_) return static_cast<int>(0xFFFFFFFF);
  int available = length_ - position_;
  if (available <= 0 || count <= 0) return 0;
  if (count > available) count = available;
  std::memcpy(buffer, data_ + position_, count);
  position_ += count;
  return count;
}

bool CVtMemoryStream::Seek(int offset, unsigned long origin) {
  long long target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<long long>(position_) + offset; break;
    case 2: target = static_cast<long long>(length_) + offset; break;
    default: return true;  // unknown origin keeps the position
  }
  // The target must lie inside the capacity: with capacity 4096, Seek(4096, 0) fails. A target
  // past the length extends the length.
  if (target < 0 || target >= capacity_) return false;
  position_ = static_cast<int>(target);
  if (length_ < position_) length_ = position_;
  return true;
}

void CVtMemoryStream::Flush() {}

void CVtMemoryStream::Empty(bool freeMemory) {
  position_ = 0;
  length_ = 0;
  // Without freeMemory, an owned heap block stays in place for reuse.
  if (freeMemory && !attached_ && OnHeap()) {
    HeapFree(GetProcessHeap(), 0, data_);
    ResetToInline();
  }
}

void CVtMemoryStream::Attach(void* buffer, int size) {
  if (!attached_ && OnHeap()) HeapFree(GetProcessHeap(), 0, data_);
  attached_ = true;
  // Growth step 0 marks the stream as attached; ReAllocate returns early for attached streams
  // before it divides.
  growthStep_ = 0;
  data_ = static_cast<unsigned char*>(buffer);
  capacity_ = size;
  position_ = 0;
  length_ = 0;
}

// Shares the other stream's buffer and data length; the other stream keeps ownership and must
// outlive this one.
void CVtMemoryStream::Attach(const CVtMemoryStream& other) {
  Attach(other.data_, other.capacity_);
  length_ = other.length_;
}

void CVtMemoryStream::Detach() {
  if (!attached_ && OnHeap()) HeapFree(GetProcessHeap(), 0, data_);
  // Restores the default step, because Attach set it to 0.
  growthStep_ = kInlineSize;
  ResetToInline();
}
