/*
 * Turns a crash the handlers have written to disk into a CRASH record and gets it to the
 * collector. StartCrashReporting fixes the dump folder, registers ReportCrash as the crash-report
 * routine and resends older crashes on a thread. ReportCrash builds the record and passes it to
 * sendCrashReport, which stores it as "<dump>.dat" beside the dump before any send is tried. The
 * one long-lived CrashReportContext holds the reporter path, the fields gathered through
 * AddCrashFieldEntry and the optional crash callback. A dump and its record file are deleted
 * together, and only once they are sent, suppressed or found unreadable.
 */
#include "logger/CrashReport.h"

#include <shlwapi.h>

#include <algorithm>

#include "core/VtString.h"
#include "logger/Base64.h"
#include "logger/FindHandle.h"
#include "logger/HttpTransport.h"
#include "logger/LogQueue.h"
#include "logger/LogSender.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/SdkSettings.h"

namespace plovra::logger {

namespace {

// The program is searched for beside the library and in the one and two folders above it.
constexpr wchar_t kReporterName[] = L"crashReporter.exe";
// The crash handler waits this long for the reporter; a reporter that takes longer keeps the
// files, which it or the next start's resend sends.
constexpr DWORD kReporterWaitMs = 30000;

// Folder of the module that holds this code (the library itself).
std::wstring LibraryFolder() {
  HMODULE module = nullptr;
  // Asks for the module that contains this function's own address, without adding a reference, so
  // the folder is the library's even when the host executable lives elsewhere.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&LibraryFolder), &module)) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  if (!GetModuleFileNameW(module, path, MAX_PATH)) return {};
  // Strips the file name, e.g. C:\app\bin\logger.dll becomes C:\app\bin.
  PathRemoveFileSpecW(path);
  return path;
}

std::wstring LocateReporter() {
  const std::wstring folder = LibraryFolder();
  std::wstring candidate;
  // Tries the library folder, then its parent, then its grandparent; if none holds the reporter,
  // the grandparent candidate is returned anyway, and sendCrashByCrashReporter then finds it
  // missing and returns false.
  for (const wchar_t* relative : {L"", L"..\\", L"..\\..\\"}) {
    candidate = folder + L"\\" + relative + kReporterName;
    if (PathFileExistsW(candidate.c_str())) break;
  }
  return candidate;
}

// Dump and record file go together; deleting both keeps resendCrashReport from meeting a dump
// whose record is gone.
void DeleteCrashFiles(const std::wstring& dumpPath) {
  DeleteFileW(dumpPath.c_str());
  DeleteFileW((dumpPath + L".dat").c_str());
}

// Crashes are suppressed when crash reporting is off, or when the type filter is on and its list
// names "CRASH", the same deny-list rule the log-type filter applies to other records.
bool CrashSuppressed(const SdkSettings& settings) {
  if (!settings.crashEnable) return true;
  const auto types = settings.GetLogTypes();
  return settings.logTypeFilterEnable && std::find(types.begin(), types.end(), "CRASH") != types.end();
}

DWORD WINAPI ResendThread(void*) {
  resendCrashReport();
  return 0;
}

}  // namespace

CrashReportContext& GetCrashReportContext() {
  // Allocated and never freed so it outlives static destruction and stays usable from handlers
  // that run while the process exits.
  static CrashReportContext* context = new CrashReportContext{kReporterName};  // never destroyed
  return *context;
}

const char* DumpFieldName() { return GetSdkSettings().cloudEnvironment == 1 ? "UserTxtData" : "dmpData"; }

void StartCrashReporting() {
  CrashReportContext& context = GetCrashReportContext();
  const std::wstring dumpFolder = DumpFolder(GetSdkSettings().projectKey);
  // The reporter path is looked up again on every call, but the folder and routine are registered
  // only the first time.
  context.reporterPath = LocateReporter();
  if (!context.registered) {
    SetDumpFolder(dumpFolder);
    SetCrashReportRoutine(&ReportCrash);
    context.registered = true;
  }
  // Resending runs off the caller's thread; if that thread cannot be created it runs here and
  // blocks until every stored dump has been tried.
  context.resendThread.reset(CreateThread(nullptr, 0, &ResendThread, nullptr, 0, nullptr));
  if (!context.resendThread) resendCrashReport();
}

void AddCrashFieldEntry(const std::string& name, const std::wstring& value) {
  // Names are sanitized first, so two names that sanitize alike share one entry and the later
  // value wins; the fields wait in the context until a crash sends or clears them.
  GetCrashReportContext().crashFields[SanitizeFieldName(name)] = value;
}

bool ReportCrash(const wchar_t* dumpPath, EXCEPTION_POINTERS* exception, const CrashAssertInfo* assertInfo,
                 bool written) {
  const std::string body = "windowsCrash: " + ExceptionName(exception);
  LogRecord record;
  BuildLogRecord(record, "CRASH", 4, body);
  record["SymMethod"] = L"breakpad";
  record["CrashStyle"] = L"windows-cpp";
  AddCommonFields(GetLogQueue(), "CRASH", record);
  // Only the invalid-parameter handler fills the expression; a pure virtual call leaves it empty
  // and gets no AssertInfo field.
  if (assertInfo && assertInfo->expression[0] != L'\0') {
    AddRecordField(record, "AssertInfo",
                   AnsiToWide(FormatText("expression: %s file: %s function: %s line: %d",
                                         WideToNarrow(assertInfo->expression).c_str(),
                                         WideToNarrow(assertInfo->file).c_str(),
                                         WideToNarrow(assertInfo->function).c_str(), static_cast<int>(assertInfo->line))));
  }
  sendCrashReport(GetCrashReportContext(), body, dumpPath ? dumpPath : L".", record);
  // The handler's own flag is passed back unchanged, so reporting never alters what the handler
  // decided.
  return written;
}

void sendCrashReport(CrashReportContext& context, const std::string& body, const std::wstring& dumpPath,
                     LogRecord record) {
  // The host's callback runs before any settings check, so it hears of every crash even when
  // reporting is suppressed.
  if (context.crashCallback) context.crashCallback(context.crashCallbackContext);
  const SdkSettings& settings = GetSdkSettings();
  if (CrashSuppressed(settings)) {
    context.crashFields.clear();
    DeleteCrashFiles(dumpPath);
    return;
  }
  // Record fields overwrite same-named fields added earlier through AddCrashFieldEntry.
  for (auto& [name, value] : record) context.crashFields[name] = value;
  context.crashFields["body"] = AnsiToWide(body);
  // The record is written before any send is tried, so a crash that cannot be sent now still has
  // its record on disk for resendCrashReport.
  WriteTextFile(dumpPath + L".dat", SerializeRecord(context.crashFields));

  std::string dump;
  std::string error;
  // An unreadable dump leaves both files in place; the next start's resend reads it again and
  // deletes both if it is still unreadable.
  if (!readFileAsBase64(WideToNarrow(dumpPath), dump, error)) {
    context.crashFields.clear();
    return;
  }
  // With silence mode off and the reporter started, the files are left on disk for it and nothing
  // is posted from here; only when the reporter is missing or fails to start is the dump posted
  // from the crashing process.
  if (!settings.crashSilenceMode && sendCrashByCrashReporter(context, dumpPath)) {
    context.crashFields.clear();
    return;
  }
  context.crashFields[DumpFieldName()] = AnsiToWide(dump);
  // On a failed post the files stay for the next start's resend.
  if (SendRecord(GetLogSender().LogUrl(), context.crashFields) >= 0) {
    context.crashFields.clear();
    DeleteCrashFiles(dumpPath);
  }
}

std::wstring QuoteArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself is escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so they do not escape the closing quote.
  quoted.append(backslashes * 2, L'\\');
  quoted += L"\"";
  return quoted;
}

std::wstring BuildReporterCommandLine(const std::wstring& reporterPath, const std::string& logUrl, bool exposeUi,
                                      const std::wstring& dumpPath, const std::string& projectKey, bool government) {
  std::wstring line;
  // The reporter reads these by position: its own path as argument zero, then log URL, UI flag,
  // dump path, project key and government flag.
  for (const std::wstring& argument : {reporterPath, AnsiToWide(logUrl), std::wstring(exposeUi ? L"1" : L"0"),
                                       dumpPath, AnsiToWide(projectKey), std::wstring(government ? L"1" : L"0")}) {
    line += QuoteArgument(argument) + L" ";
  }
  return line;
}

bool sendCrashByCrashReporter(CrashReportContext& context, const std::wstring& dumpPath) {
  // A missing reporter returns false, so the caller posts the dump itself.
  if (!PathFileExistsW(context.reporterPath.c_str())) return false;
  const SdkSettings& settings = GetSdkSettings();
  std::wstring commandLine =
      BuildReporterCommandLine(context.reporterPath, GetLogSender().LogUrl(), settings.exposeExternalCrashReporterUI,
                               dumpPath, settings.projectKey, settings.cloudEnvironment != 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command-line buffer, hence the writable string passed
  // through data().
  if (!CreateProcessW(context.reporterPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  vt::unique_handle processHandle(process.hProcess);
  vt::unique_handle threadHandle(process.hThread);
  // Waits at most kReporterWaitMs and returns true whether the reporter has finished or not; its
  // exit code is not read.
  WaitForSingleObject(processHandle.get(), kReporterWaitMs);
  return true;
}

void resendCrashReport() {
  const std::wstring folder = GetDumpFolder();
  if (folder.empty()) return;
  WIN32_FIND_DATAW data{};
  unique_find find(FindFirstFileW((folder + L"/*.dmp").c_str(), &data));
  if (!find) return;
  // One record object is reused for every dump; ParseRecordText empties it before filling it.
  LogRecord working;
  do {
    // Only dumps with the archive attribute set are taken; others are skipped and left on disk.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE)) continue;
    const std::wstring dumpPath = folder + L"/" + data.cFileName;
    const std::wstring recordPath = dumpPath + L".dat";
    std::string dump;
    std::string error;
    if (!readFileAsBase64(WideToNarrow(dumpPath), dump, error)) {
      DeleteCrashFiles(dumpPath);
      continue;
    }
    const std::string recordText = ReadWholeFile(recordPath);
    // Without a readable record there is nothing to send the dump with.
    if (recordText.empty() || !ParseRecordText(recordText, working)) {
      DeleteCrashFiles(dumpPath);
      continue;
    }
    working[DumpFieldName()] = AnsiToWide(dump);
    // The "resend" field tells the collector this crash comes from an earlier run.
    working["resend"] = L"true";
    // A failed send keeps both files for the next start.
    if (SendRecord(GetLogSender().LogUrl(), working) >= 0) {
      DeleteCrashFiles(dumpPath);
      working.clear();
    }
  } while (FindNextFileW(find.get(), &data));
}

}  // namespace plovra::logger
