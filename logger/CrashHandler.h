// The crash handlers a host installs (unhandled exception, pure virtual call, invalid
// parameter, terminate, unexpected). Each writes a minidump named by the session id into the
// project's dump folder and hands it to the registered crash-report routine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace plovra::logger {

// Filled by the invalid-parameter handler; the pure-virtual-call handler sets only the kind.
struct CrashAssertInfo {
  wchar_t expression[128];
  wchar_t function[128];
  wchar_t file[128];
  uint32_t line;
  uint32_t kind;  // 1 invalid parameter, 2 pure virtual call
};

using CrashReportRoutine = bool (*)(const wchar_t* dumpPath, EXCEPTION_POINTERS* exception,
                                    const CrashAssertInfo* assertInfo, bool written);

// Set once when crash reporting starts. Without a dump folder no dump is written.
void SetDumpFolder(const std::wstring& folder);
std::wstring GetDumpFolder();
void SetCrashReportRoutine(CrashReportRoutine routine);

LONG WINAPI HandleException(EXCEPTION_POINTERS* exception);
void __cdecl HandlePureVirtualCall();
void __cdecl HandleInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                    unsigned int line, uintptr_t reserved);
void TerminateHandler();
void UnexpectedHandler();

// A synthetic exception (record and context of the caller) for handlers that have none.
EXCEPTION_POINTERS* CaptureCrashContext(DWORD code);
// Writes "<dump folder>\<session id>.dmp" and calls the crash-report routine; false when the
// dump file could not be created.
bool WriteMinidump(EXCEPTION_POINTERS* exception, const CrashAssertInfo* assertInfo);
std::string ExceptionName(const EXCEPTION_POINTERS* exception);

}  // namespace plovra::logger
