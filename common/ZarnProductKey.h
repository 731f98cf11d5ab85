// The product's registry key ("Software\Quelt Vodid Corporation\Orlith" under HKLM) and small
// typed readers/writers of its values.
//
// Tests point the key elsewhere with SetProductKeyPathForTesting, so parallel tests never share
// the machine-wide key.
//
//   DWORD enabled = 0;
//   if (ReadProductDword(L"EnableLogging", &enabled) == ERROR_SUCCESS) { ... }
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t kProductKeyPath[] = L"Software\\Quelt Vodid Corporation\\Orlith";

// The key path in use: kProductKeyPath unless a test replaced it.
std::wstring GetProductKeyPath();
void SetProductKeyPathForTesting(const wchar_t* path);

// Results are Win32 error codes (ERROR_SUCCESS on success; ERROR_FILE_NOT_FOUND for a missing
// key or value).
LSTATUS ReadProductDword(const wchar_t* name, DWORD* value);
LSTATUS WriteProductDword(const wchar_t* name, DWORD value);
// A value that is not REG_SZ reads as ERROR_INVALID_DATATYPE.
LSTATUS ReadProductString(const wchar_t* name, std::wstring* value);
LSTATUS WriteProductString(const wchar_t* name, const std::wstring& value);
