/*
 * Holds one buffer at a time: the inline block, a process-heap block grown by Reserve, or caller
 * bytes after Attach. Write and Seek move one shared position and raise size to it, while Read
 * consumes from that position. SetSize lets a caller who filled Data() directly set the content
 * length.
 */
#include "logger/PlovraMemoryStream.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace plovra::logger {

PlovraMemoryStream::PlovraMemoryStream() = default;

PlovraMemoryStream::~PlovraMemoryStream() {
  // Only a heap block the stream owns is freed; the inline block and attached bytes are left
  // alone.
  if (!attached_ && buffer_ && buffer_ != inline_) HeapFree(GetProcessHeap(), 0, buffer_);
}

char* PlovraMemoryStream::Reserve(int32_t n) {
  if (buffer_ && capacity_ >= n) return buffer_;
  if (attached_) return nullptr;
  // Rounds past n to a whole step: n = 5000 gives (1 + 1) * 4096 = 8192, and n = 8192 gives 12288.
  const int32_t capacity = (n / growStep_ + 1) * growStep_;
  char* grown = nullptr;
  if (buffer_ == inline_) {
    grown = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(capacity)));
    if (grown) std::memcpy(grown, inline_, static_cast<size_t>(size_));
  } else if (buffer_) {
    grown = static_cast<char*>(HeapReAlloc(GetProcessHeap(), 0, buffer_, static_cast<SIZE_T>(capacity)));
    // A failed reallocation frees the old block, so buffer_ becomes null and every later Reserve
    // returns null.
    if (!grown) HeapFree(GetProcessHeap(), 0, buffer_);
  }
  buffer_ = grown;
  if (grown) capacity_ = capacity;
  return buffer_;
}

int32_t PlovraMemoryStream::Write(const void* data, int32_t len) {
  char* buffer = Reserve(position_ + len);
  if (!buffer) return 0;
  std::memcpy(buffer + position_, data, static_cast<size_t>(len));
  position_ += len;
  size_ = std::max(size_, position_);
  return len;
}

int32_t PlovraMemoryStream::Read(void* buffer, int32_t len) {
  if (!buffer_) return -1;
  // Clamped at zero so a position beyond size reads nothing instead of a negative count.
  const int32_t count = std::max(0, std::min(len, size_ - position_));
  std::memcpy(buffer, buffer_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

bool PlovraMemoryStream::Seek(int32_t offset, int32_t origin) {
  int64_t target = position_;
  if (origin == 0) target = offset;
  else if (origin == 1) target = static_cast<int64_t>(position_) + offset;
  else if (origin == 2) target = static_cast<int64_t>(size_) + offset;
  // Computed in 64 bits so position plus offset cannot wrap; an unknown origin keeps the current
  // position, which is still range-checked.
  if (target < 0 || target >= capacity_) return false;
  position_ = static_cast<int32_t>(target);
  size_ = std::max(size_, position_);
  return true;
}

void PlovraMemoryStream::Attach(const void* data, int32_t size) {
  attached_ = true;
  buffer_ = static_cast<char*>(const_cast<void*>(data));
  size_ = size;
  capacity_ = size;
  position_ = 0;
}

void PlovraMemoryStream::SetSize(int32_t size) { size_ = std::min(size, capacity_); }

std::string PlovraMemoryStream::Text() const {
  if (!buffer_ || size_ <= 0) return {};
  return std::string(buffer_, static_cast<size_t>(size_));
}

}  // namespace plovra::logger
