/*
 * Fills four 16-bit parts in one of two ways: by splitting text at dots and commas and parsing
 * each piece as a decimal, or from the fixed block of a file's version resource. Missing parts
 * stay 0 and extra parts are ignored.
 */
#include "core/VtVersion.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "core/VtError.h"

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'.' || c == L',';
}

// One number of a version text: surrounding white space removed, anything that is not a
// decimal number gives 0.
uint16_t ParsePart(const wchar_t* begin, const wchar_t* end) {
  while (begin < end && iswspace(*begin)) ++begin;
  while (end > begin && iswspace(end[-1])) --end;
  if (begin == end) return 0;
  // Unsigned arithmetic wraps, which keeps the low 16 bits exact: those are all a part stores.
  unsigned long value = 0;
  for (const wchar_t* p = begin; p < end; ++p) {
    if (*p < L'0' || *p > L'9') return 0;
    value = value * 10 + static_cast<unsigned long>(*p - L'0');
  }
  // The cast keeps the low 16 bits: "70000" gives 70000 - 65536 = 4464, and " 12 " gives 12.
  return static_cast<uint16_t>(value);
}

}  // namespace

CVtVersion::CVtVersion() : parts_{0, 0, 0, 0} {}

CVtVersion::CVtVersion(const wchar_t* text) : CVtVersion() {
  *this = text;
}

CVtVersion& CVtVersion::operator=(const wchar_t* text) {
  // The parts are cleared first, so a null or short text leaves zeros rather than the previous
  // value.
  std::memset(parts_, 0, sizeof(parts_));
  if (!text) return *this;
  const wchar_t* p = text;
  for (int index = 0; index < 4; ++index) {
    while (*p && IsSeparator(*p)) ++p;  // runs of separators count as one
    if (!*p) break;
    const wchar_t* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    parts_[index] = ParsePart(start, p);
  }
  return *this;
}

long CVtVersion::Load(const wchar_t* path, bool fileVersion) {
  wchar_t ownPath[MAX_PATH] = {};
  if (!path) {
    if (!GetModuleFileNameW(nullptr, ownPath, MAX_PATH)) return VtHresultFromLastError();
    path = ownPath;
  }
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (!size) return VtHresultFromLastError();
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return VtHresultFromLastError();
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  // A block without a root fixed record, or with one that is too short, gives E_FAIL rather than a
  // Win32 error.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
      infoSize < sizeof(VS_FIXEDFILEINFO)) {
    return E_FAIL;
  }
  const DWORD ms = fileVersion ? info->dwFileVersionMS : info->dwProductVersionMS;
  const DWORD ls = fileVersion ? info->dwFileVersionLS : info->dwProductVersionLS;
  // The most significant DWORD holds major and minor, the least significant holds build and
  // revision: a dwFileVersionMS of 0x00010002 gives 1.2.
  parts_[0] = HIWORD(ms);
  parts_[1] = LOWORD(ms);
  parts_[2] = HIWORD(ls);
  parts_[3] = LOWORD(ls);
  return 0;
}

bool CVtVersion::operator==(const CVtVersion& other) const {
  return std::memcmp(parts_, other.parts_, sizeof(parts_)) == 0;
}
