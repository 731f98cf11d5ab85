// UTF-8 / UTF-16 conversion for the boundaries (log file, agent-client library, JSON texts).
//
//   std::string utf8 = vt::ToUtf8(L"Grüße");
//   std::wstring wide = vt::FromUtf8(utf8.c_str());
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace vt {

inline std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                      nullptr);
  return result;
}

inline std::wstring FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// A null pointer counts as an empty text.
inline std::string ToUtf8(const wchar_t* text) {
  return text ? ToUtf8(std::wstring_view(text)) : std::string();
}

inline std::wstring FromUtf8(const char* text) {
  return text ? FromUtf8(std::string_view(text)) : std::wstring();
}

// Windows-style formatting into a string of any length (%s is wide in a wide format).
std::wstring FormatV(const wchar_t* format, va_list args);
std::wstring Format(const wchar_t* format, ...);

}  // namespace vt
