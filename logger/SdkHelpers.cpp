/*
 * Converts between UTF-16 and the ANSI or UTF-8 code pages with the two-pass Windows calls, and
 * checks UTF-8 structure. It also gives the fixed library version and maps the locale's
 * three-letter country name to a two-letter code through an included table.
 */
#include "logger/SdkHelpers.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

namespace plovra::logger {

namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  // The first pass measures the size, including the terminator because of length -1; the second
  // fills the buffer, and written - 1 drops the terminator.
  int needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(needed));
  int written = MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), needed);
  if (written <= 0) return {};
  return std::wstring(buffer.data(), static_cast<size_t>(written - 1));
}

std::string FromWide(UINT codePage, const std::wstring& text) {
  if (text.empty()) return {};
  int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(needed));
  int written = WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(written - 1));
}

// ISO 3166-1 alpha-3 to alpha-2, in the standard's order.
std::vector<std::pair<const char*, const char*>> CountryTable() {
  // The table is rebuilt on each call.
  return {
#include "logger/CountryTable.inc"
  };
}

}  // namespace

std::string GetSdkVersion() {
  char text[32];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", 2, 1, 0, 1);
  return text;
}

std::string GetCountryCode() {
  char name[512] = {};
  // A failed lookup leaves the name empty, which matches no entry.
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVCTRYNAME, name, sizeof(name));
  for (const auto& [alpha3, alpha2] : CountryTable()) {
    if (std::strcmp(name, alpha3) == 0) return alpha2;
  }
  return "UNKNOWN";
}

std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, text); }
std::wstring Utf8ToWide(const std::string& text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(const std::wstring& text) { return FromWide(CP_UTF8, text); }
// Goes through UTF-16, so characters the ANSI code page cannot encode are already lost.
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

bool IsValidUtf8(const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  uint32_t i = 0;
  while (i < length) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int continuations;
    // Lead bytes 0x80 to 0xBF and 0xF8 or above are rejected.
    if (lead < 0x80) continuations = 0;
    else if ((lead & 0xE0) == 0xC0) continuations = 1;
    else if ((lead & 0xF0) == 0xE0) continuations = 2;
    else if ((lead & 0xF8) == 0xF0) continuations = 3;
    else return false;
    ++i;
    for (int k = 0; k < continuations; ++k, ++i) {
      // A sequence cut short by the end of the text fails: "\xC3" alone is false, while "\xC3\xA9"
      // passes.
      if (i >= length) return false;
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

}  // namespace plovra::logger
