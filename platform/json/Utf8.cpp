/*
 * Converts between UTF-8 and UTF-16 in two passes: ask the API for the output length, allocate
 * exactly that, then convert. Empty input returns at once without calling the API, and lengths
 * beyond INT_MAX throw std::length_error because the API counts in int.
 */
#include "platform/json/Utf8.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace orlith::json {

namespace {

int CheckedLength(size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(length);
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  // An explicit length means no terminating NUL is counted or written, and embedded NULs are
  // converted like any other unit.
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

}  // namespace orlith::json
