// HRESULTs of the core library: a failed Win32 call's error becomes 0x80070000 + its low 16 bits.
#pragma once

#include <windows.h>

// A value of 0 or less is taken as already being an HRESULT (or success).
inline long VtHresultFromError(long error) noexcept {
  return error <= 0 ? error : static_cast<long>(0x80070000u | (static_cast<unsigned long>(error) & 0xFFFFu));
}

inline long VtHresultFromLastError() noexcept {
  return VtHresultFromError(static_cast<long>(GetLastError()));
}
