/*
 * Writes a minidump when the process crashes and passes its path to an optional report routine.
 * The dump folder must be set first, since with an empty folder WriteMinidump writes nothing. The
 * unhandled-exception handler passes the system's exception pointers to WriteMinidump. The pure
 * virtual call, invalid parameter, terminate and unexpected handlers build their own pointers with
 * CaptureCrashContext, write the dump, and then end the process.
 */
#include "logger/CrashHandler.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdio>

#include "core/UniqueHandle.h"
#include "core/VtString.h"
#include "logger/LogRecord.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

namespace {

// Fixed storage: the handlers read it on the faulting thread without allocating.
wchar_t g_dumpFolder[MAX_PATH] = {};
// Atomic so that a routine set on one thread is read whole by a handler running on another.
std::atomic<CrashReportRoutine> g_reportRoutine{nullptr};

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

struct ExceptionNameEntry {
  DWORD code;
  const char* name;
};

// ExceptionName searches this table linearly, and a code that is not listed yields
// "UNKNOWN_EXCEPTION".
const ExceptionNameEntry kExceptionNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},       {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},             {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},          {0xC000000D, "EXCEPTION_INVALID_PARAMETER"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},   {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},     {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},           {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},          {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},           {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

constexpr DWORD kPureVirtualCallCode = 0xC0000025;
constexpr DWORD kInvalidParameterCode = 0xC000000D;

}  // namespace

void SetDumpFolder(const std::wstring& folder) { VtCopyToField(g_dumpFolder, folder.c_str()); }
std::wstring GetDumpFolder() { return g_dumpFolder; }
void SetCrashReportRoutine(CrashReportRoutine routine) { g_reportRoutine = routine; }

std::string ExceptionName(const EXCEPTION_POINTERS* exception) {
  if (!exception || !exception->ExceptionRecord) return "UNKNOWN_EXCEPTION";
  for (const auto& entry : kExceptionNames) {
    if (entry.code == exception->ExceptionRecord->ExceptionCode) return entry.name;
  }
  return "UNKNOWN_EXCEPTION";
}

// noinline keeps a real call frame, so the return address stored as ExceptionAddress lies in the
// handler that called this function.
__attribute__((noinline)) EXCEPTION_POINTERS* CaptureCrashContext(DWORD code) {
  auto* context = new CONTEXT{};
  RtlCaptureContext(context);
  auto* record = new EXCEPTION_RECORD{};
  record->ExceptionCode = code;
  record->ExceptionAddress = __builtin_return_address(0);
  // The process ends right after the handler, so these are never freed.
  return new EXCEPTION_POINTERS{record, context};
}

bool WriteMinidump(EXCEPTION_POINTERS* exception, const CrashAssertInfo* assertInfo) {
  // Crash reporting has not started: there is no dump folder to write into.
  if (g_dumpFolder[0] == L'\0') return false;
  wchar_t path[MAX_PATH] = {};
  // The dump is named "<folder>\<session id>.dmp", and CREATE_ALWAYS replaces an earlier dump of
  // the same name.
  VtFormat(path, MAX_PATH, L"%s\\%hs.dmp", g_dumpFolder, SessionId().c_str());

  bool written = false;
  {
    vt::unique_file file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // dbghelp is loaded only while a crash is being written and is freed together with the file
    // when this block ends.
    vt::unique_hmodule dbghelp(LoadLibraryW(L"dbghelp.dll"));
    auto writeDump = dbghelp ? reinterpret_cast<MiniDumpWriteDumpFn>(
                                   reinterpret_cast<void*>(GetProcAddress(dbghelp.get(), "MiniDumpWriteDump")))
                             : nullptr;
    if (writeDump) {
      // FALSE tells the dump writer that the exception pointers lie in this process's own memory.
      MINIDUMP_EXCEPTION_INFORMATION information{GetCurrentThreadId(), exception, FALSE};
      // No callback: passed as none, since Wine's dbghelp calls an empty callback routine.
      written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal, &information,
                          nullptr, nullptr) != FALSE;
    }
  }
  // The file is closed before the routine runs. The routine is told whether the dump was written,
  // because true is returned whenever the file could be created.
  if (CrashReportRoutine routine = g_reportRoutine) routine(path, exception, assertInfo, written);
  return true;
}

LONG WINAPI HandleException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
  // Breakpoints and single steps are passed on so that a debugger or another handler can take
  // them.
  if (code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP) return EXCEPTION_CONTINUE_SEARCH;
  // When a dump file was made, this handler claims the exception; otherwise the search goes on to
  // other handlers.
  return WriteMinidump(exception, nullptr) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

// Both handlers end the process with the crash's own code, so a crash never looks like success.
void __cdecl HandlePureVirtualCall() {
  CrashAssertInfo info{};
  // Kind 2 marks a pure virtual call, and HandleInvalidParameter uses kind 1.
  info.kind = 2;
  WriteMinidump(CaptureCrashContext(kPureVirtualCallCode), &info);
  TerminateProcess(GetCurrentProcess(), kPureVirtualCallCode);
}

void __cdecl HandleInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                    unsigned int line, uintptr_t) {
  CrashAssertInfo info{};
  // Null strings from the runtime become empty text, and each field is formatted into 128
  // characters of room.
  VtFormat(info.expression, 128, L"%s", expression ? expression : L"");
  VtFormat(info.function, 128, L"%s", function ? function : L"");
  VtFormat(info.file, 128, L"%s", file ? file : L"");
  info.line = line;
  info.kind = 1;
  WriteMinidump(CaptureCrashContext(kInvalidParameterCode), &info);
  TerminateProcess(GetCurrentProcess(), kInvalidParameterCode);
}

void TerminateHandler() {
  // Code 0 gives the dump no exception code of its own, and the process then exits with code 1.
  WriteMinidump(CaptureCrashContext(0), nullptr);
  TerminateProcess(GetCurrentProcess(), 1);
}

void UnexpectedHandler() {
  WriteMinidump(CaptureCrashContext(0), nullptr);
  TerminateProcess(GetCurrentProcess(), 1);
}

}  // namespace plovra::logger
