// Growable byte buffer that carries request bodies and receives reply bodies: an inline first
// block of 4096 bytes, then process-heap blocks. An attached stream wraps someone else's bytes
// and never grows or frees them.
#pragma once

#include <cstdint>
#include <string>

namespace plovra::logger {

class PlovraMemoryStream {
 public:
  PlovraMemoryStream();
  PlovraMemoryStream(const PlovraMemoryStream&) = delete;
  PlovraMemoryStream& operator=(const PlovraMemoryStream&) = delete;
  virtual ~PlovraMemoryStream();

  // Copies len bytes at the position; returns len, or 0 when the buffer could not grow.
  virtual int32_t Write(const void* data, int32_t len);
  // Copies up to len bytes from the position; -1 without a buffer.
  virtual int32_t Read(void* buffer, int32_t len);
  virtual int32_t GetSize() { return size_; }
  virtual int32_t GetPosition() { return position_; }
  // origin 0 start, 1 position, 2 size; the new position must lie in [0, capacity).
  virtual bool Seek(int32_t offset, int32_t origin);
  virtual void Flush() {}

  // Makes room for n bytes; null when the stream is attached or memory ran out.
  char* Reserve(int32_t n);
  // Wraps the caller's bytes for the life of the stream.
  void Attach(const void* data, int32_t size);
  // Sets the content size directly (reply reading), never beyond the capacity.
  void SetSize(int32_t size);
  int32_t Capacity() const { return capacity_; }
  const char* Data() const { return buffer_; }
  // The content as text: exactly size bytes (empty without a buffer).
  std::string Text() const;

 private:
  static constexpr int32_t kGrowStep = 4096;
  bool attached_ = false;
  int32_t growStep_ = kGrowStep;
  int32_t position_ = 0;
  int32_t size_ = 0;
  int32_t capacity_ = kGrowStep;
  char inline_[kGrowStep] = {};
  char* buffer_ = inline_;
};

}  // namespace plovra::logger
