// A module's version block, read once, giving "%d.%d.%d.%d" texts of its file and product
// versions.
//
//   VersionInfo info;
//   if (info.Load(path.c_str())) version = info.GetFileVersionText();
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class VersionInfo {
 public:
  // True when the file exists and its version block was read.
  bool Load(const wchar_t* path);
  // Empty when no block or no fixed version part was loaded.
  std::wstring GetFileVersionText() const;
  std::wstring GetProductVersionText() const;
  // The four file-version numbers, most significant first; false without a fixed part.
  bool GetFileVersionNumbers(DWORD numbers[4]) const;
  // Language in the low word, code page in the high word (0x04B00409 when the block has none).
  DWORD GetTranslation() const { return translation_; }

 private:
  const VS_FIXEDFILEINFO* FixedInfo() const;

  std::vector<BYTE> block_;
  DWORD handle_ = 0;
  DWORD translation_ = 0;
};

// The file version text of a module, or empty.
std::wstring GetFileVersionTextOf(const wchar_t* path);
