// Small services shared across the log library: its version text, the device's country code,
// and the text conversions that decide how host texts reach records and files.
#pragma once

#include <string>

namespace plovra::logger {

// "2.1.0.1": the library's own version, independent of any file version.
std::string GetSdkVersion();
// Two-letter country code of the system default locale, or "UNKNOWN".
std::string GetCountryCode();

// Conversions; an empty input gives an empty output, a failed conversion an empty output.
std::wstring AnsiToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string AnsiToUtf8(const std::string& text);
// Structural UTF-8 check (lead and continuation bytes only; no overlong or range checks).
bool IsValidUtf8(const std::string& text);

}  // namespace plovra::logger
