// Turns a written minidump into a CRASH record, keeps the record beside the dump
// ("<dump>.dat") and sends both: through the outside crash reporter program when silence mode
// is off, else by posting the record with the dump in base64. What cannot be sent stays on
// disk and is sent again, marked "resend", at the next start.
#pragma once

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"
#include "logger/CrashHandler.h"
#include "logger/LogRecord.h"

namespace plovra::logger {

struct CrashReportContext {
  std::wstring reporterPath;
  LogRecord crashFields;
  bool registered = false;
  void (*crashCallback)(void*) = nullptr;
  void* crashCallbackContext = nullptr;
  vt::unique_handle resendThread;
};

CrashReportContext& GetCrashReportContext();

// Fixes the dump folder, locates the reporter beside the library, registers ReportCrash and
// starts the resend of earlier crashes on a thread of its own.
void StartCrashReporting();
void AddCrashFieldEntry(const std::string& name, const std::wstring& value);
bool ReportCrash(const wchar_t* dumpPath, EXCEPTION_POINTERS* exception, const CrashAssertInfo* assertInfo,
                 bool written);
void sendCrashReport(CrashReportContext& context, const std::string& body, const std::wstring& dumpPath,
                     LogRecord record);
bool sendCrashByCrashReporter(CrashReportContext& context, const std::wstring& dumpPath);
// Sends every stored dump with its record file; run once per process start.
void resendCrashReport();

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);
// The reporter's command line: six quoted arguments, each followed by a blank.
std::wstring BuildReporterCommandLine(const std::wstring& reporterPath, const std::string& logUrl, bool exposeUi,
                                      const std::wstring& dumpPath, const std::string& projectKey, bool government);
// Field that carries the base64 dump: "dmpData" (public) or "UserTxtData" (government).
const char* DumpFieldName();

}  // namespace plovra::logger
