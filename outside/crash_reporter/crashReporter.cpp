// Stand-in for the outside crash reporter program that the log library starts when crash
// silence mode is off:
//   crashReporter.exe <logUrl> <showUi 0|1> <dumpPath> <projectKey> <government 0|1>
// It reads the crash record "<dumpPath>.dat", adds the dump in base64 ("dmpData", or
// "UserTxtData" in the government cloud), posts it to the log URL as the library does and
// deletes both files once the collector took it. Every network step is time-bounded, so the
// reporter never hangs; it shows no window. Exit code 0 when sent.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/UniqueHandle.h"
#include "logger/Base64.h"
#include "logger/HttpTransport.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace {

enum ExitCode : int { kSent = 0, kUsage = 2, kNoRecord = 3, kNoDump = 4, kNotSent = 5 };

int Report(const std::wstring& logUrl, const std::wstring& dumpPath, bool government) {
  using namespace plovra::logger;
  LogRecord record;
  const std::string recordText = ReadWholeFile(dumpPath + L".dat");
  if (recordText.empty() || !ParseRecordText(recordText, record)) return kNoRecord;
  std::string dump;
  std::string error;
  if (!readFileAsBase64(WideToNarrow(dumpPath), dump, error)) return kNoDump;
  record[government ? "UserTxtData" : "dmpData"] = AnsiToWide(dump);
  record["reportedBy"] = L"crashReporter";
  if (SendRecord(WideToNarrow(logUrl), record) < 0) return kNotSent;
  DeleteFileW(dumpPath.c_str());
  DeleteFileW((dumpPath + L".dat").c_str());
  return kSent;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  vt::unique_hlocal owner(arguments);
  if (!arguments || count < 6) return kUsage;
  return Report(arguments[1], arguments[3], std::wstring(arguments[5]) == L"1");
}
