// Text helpers shared by every program: Windows-style formatting (%s is a wide string in a wide
// format), copies into fixed-size UTF-16 fields, and UTF-8 at the boundaries.
//
//   wchar_t name[260];
//   VtFormat(name, 260, L"Session\\%lu\\%s", sessionId, queue);
//   std::wstring line = vt::Format(L"%s failed with %d", what, error);
//   std::string utf8 = vt::ToUtf8(L"Grüße");
#pragma once

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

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

namespace vt {

// Formats into a string of any length.
inline std::wstring FormatV(const wchar_t* format, va_list args) {
  if (!format) return {};
  // Grow until the text fits: the formatter reports a cut result as -1.
  for (size_t capacity = 256; capacity <= (size_t{1} << 26); capacity *= 4) {
    std::wstring result(capacity, L'\0');
    va_list attempt;
    va_copy(attempt, args);
    const int written = _vsnwprintf_s(result.data(), capacity, _TRUNCATE, format, attempt);
    va_end(attempt);
    if (written >= 0) {
      result.resize(static_cast<size_t>(written));
      return result;
    }
  }
  return {};
}

inline std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring result = FormatV(format, args);
  va_end(args);
  return result;
}

// UTF-16 <-> UTF-8 (code page 65001). Invalid input never fails: a byte that is not UTF-8, or
// a lone surrogate, becomes U+FFFD. Texts beyond 2 GiB (never met) convert to empty.
inline std::string ToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
  return result;
}

inline std::wstring FromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), size);
  return result;
}

// A null pointer counts as an empty text.
inline std::string ToUtf8(const wchar_t* text) {
  return text ? ToUtf8(std::wstring_view(text)) : std::string();
}

inline std::wstring FromUtf8(const char* text) {
  return text ? FromUtf8(std::string_view(text)) : std::wstring();
}

}  // namespace vt
