/*
 * Loads a file's version resource into an owned buffer and reads from it the fixed version part
 * and the first translation. Load must succeed before the getters return anything. Every getter
 * goes through FixedInfo and gives empty or false when the block or its fixed part is missing.
 */
#include "common/ZarnVersionInfo.h"

#include "core/VtString.h"

namespace {

constexpr DWORD kDefaultTranslation = 0x04B00409;  // U.S. English, Unicode

std::wstring VersionText(DWORD mostSignificant, DWORD leastSignificant) {
  return vt::Format(L"%d.%d.%d.%d", HIWORD(mostSignificant), LOWORD(mostSignificant), HIWORD(leastSignificant),
                    LOWORD(leastSignificant));
}

}  // namespace

bool VersionInfo::Load(const wchar_t* path) {
  // Cleared first, so a failed load never leaves an earlier file's block or translation behind.
  block_.clear();
  translation_ = 0;
  if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle_);
  if (size == 0) return false;
  block_.resize(size);
  if (!GetFileVersionInfoW(path, handle_, size, block_.data())) {
    block_.clear();
    return false;
  }
  void* translation = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &translation, &length) && translation &&
      length >= 4) {
    // Only the first language and code-page pair is kept, which is why at least four bytes are
    // required.
    translation_ = *static_cast<const DWORD*>(translation);
  } else {
    translation_ = kDefaultTranslation;
  }
  return true;
}

const VS_FIXEDFILEINFO* VersionInfo::FixedInfo() const {
  if (block_.empty()) return nullptr;
  void* fixed = nullptr;
  UINT length = 0;
  // A fixed part shorter than VS_FIXEDFILEINFO counts as missing, so no field is read beyond what
  // the query returned.
  if (!VerQueryValueW(block_.data(), L"\\", &fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO)) {
    return nullptr;
  }
  return static_cast<const VS_FIXEDFILEINFO*>(fixed);
}

std::wstring VersionInfo::GetFileVersionText() const {
  const VS_FIXEDFILEINFO* fixed = FixedInfo();
  return fixed ? VersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS) : std::wstring();
}

std::wstring VersionInfo::GetProductVersionText() const {
  const VS_FIXEDFILEINFO* fixed = FixedInfo();
  return fixed ? VersionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS) : std::wstring();
}

bool VersionInfo::GetFileVersionNumbers(DWORD numbers[4]) const {
  const VS_FIXEDFILEINFO* fixed = FixedInfo();
  if (!fixed) return false;
  numbers[0] = HIWORD(fixed->dwFileVersionMS);
  numbers[1] = LOWORD(fixed->dwFileVersionMS);
  numbers[2] = HIWORD(fixed->dwFileVersionLS);
  numbers[3] = LOWORD(fixed->dwFileVersionLS);
  return true;
}

std::wstring GetFileVersionTextOf(const wchar_t* path) {
  VersionInfo info;
  return info.Load(path) ? info.GetFileVersionText() : std::wstring();
}
