// Text helpers shared by every program: Windows-style formatting (%s is a wide string in a wide
// format) with truncation, and copies into fixed-size UTF-16 fields.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>

// Formats into buffer (count characters, NUL included). A longer result is cut to count - 1
// characters. Returns the characters written, or -1 when the result was cut.
inline int VtFormatV(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  if (!buffer || count == 0) return -1;
  int written = _vsnwprintf_s(buffer, count, _TRUNCATE, format, args);
  if (written < 0) buffer[count - 1] = L'\0';
  return written;
}

inline int VtFormat(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int written = VtFormatV(buffer, count, format, args);
  va_end(args);
  return written;
}

// Fills a fixed-size field: at most count - 1 characters, a terminating NUL, the rest zero.
inline void VtCopyToField(wchar_t* field, size_t count, const wchar_t* text) {
  if (!field || count == 0) return;
  size_t length = 0;
  if (text) {
    while (length < count - 1 && text[length]) ++length;
    std::wmemcpy(field, text, length);
  }
  std::wmemset(field + length, L'\0', count - length);
}

template <size_t N>
inline void VtCopyToField(wchar_t (&field)[N], const wchar_t* text) {
  VtCopyToField(field, N, text);
}
