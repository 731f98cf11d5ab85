// Small services used across the programs: a new GUID as registry text, the running program's
// folder, and SHA-256 of a text as lower-case hexadecimal.
//
//   std::wstring id;
//   if (NewGuidString(id)) { ... id is "{8-4-4-4-12}", 38 characters ... }
#pragma once

#include <windows.h>

#include <string>

// True when `out` holds a new braced, upper-case GUID text; on failure `out` is unchanged.
bool NewGuidString(std::wstring& out);

// The folder of the running program, without the file name; empty on failure.
std::wstring GetModuleDirectory();

// The file name part of the running program's path; empty on failure.
std::wstring GetModuleFileNamePart();

// SHA-256 of the UTF-8 bytes of `text` as 64 lower-case hex digits. 0, E_FAIL when a step of the
// system's provider fails, or E_OUTOFMEMORY when the digest does not fit.
[[nodiscard]] long ComputeSha256Hex(const wchar_t* text, std::wstring& out);
