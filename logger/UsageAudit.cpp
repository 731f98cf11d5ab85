/*
 * Builds and queues the library's usage record. CheckAndStoreAppVersion compares projectVersion
 * with "appversion.db" and rewrites the file on a mismatch. SendUsageLog drops the record unless
 * the cloud and zone match, fills it through BuildUsageRecord and AddUsageFields, and appends it
 * to the queue inherited from RecordQueue. HostProductName reads the product name from the running
 * executable's version resource.
 */
#include "logger/UsageAudit.h"

#include <windows.h>

#include <vector>

#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/SdkSettings.h"

namespace plovra::logger {

std::wstring HostProductName() {
  wchar_t path[260] = {};
  // A null module handle names the running executable; a failure gives the empty name.
  if (!GetModuleFileNameW(nullptr, path, 260)) return {};
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return {};
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT length = 0;
  // Only the first language and code page pair is used.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      !translation || length < sizeof(Translation)) {
    return {};
  }
  wchar_t block[128] = {};
  // Language 0x0409 and code page 0x04B0 would give "\StringFileInfo\040904b0\ProductName"; %04x
  // writes lowercase hex.
  wsprintfW(block, L"\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage, L"ProductName");
  wchar_t* name = nullptr;
  if (!VerQueryValueW(data.data(), block, reinterpret_cast<void**>(&name), &length) || !name) return {};
  // The name points into data, so it is copied into the returned text before data is freed.
  return name;
}

bool PlovraLoggerUsageAudit::CheckAndStoreAppVersion() {
  const std::wstring folder = ProjectFolder(hostProjectKey);
  const std::string stored = folder.empty() ? std::string() : ReadWholeFile(folder + L"\\appversion.db");
  // A missing file or folder reads as empty text, so an empty projectVersion counts as already
  // stored.
  if (stored == projectVersion) return true;
  WriteAppVersionFile(hostProjectKey, projectVersion);
  return false;
}

void PlovraLoggerUsageAudit::SendUsageLog(const std::string& logType, const std::string& text) {
  // Returns for the government cloud (1) and for any zone other than 2.
  if (cloudEnvironment == 1 || serviceZone != 2) return;
  LogRecord record;
  BuildUsageRecord(record, logType, text);
  AddUsageFields(record);
  Append(record);
}

void PlovraLoggerUsageAudit::AddUsageFields(LogRecord& record) {
  record["projectName"] = AnsiToWide(usageProjectKey);
  record["projectVersion"] = AnsiToWide(GetSdkVersion());
  if (GetSdkSettings().applyGdpr) record["host"] = L"127.0.0.1";
  // The OS text is looked up on the first record and reused afterwards.
  if (osDescription.empty()) osDescription = OsName();
  record["appID"] = AnsiToWide(hostProjectKey);
  record["appName"] = HostProductName();
  record["appVersion"] = AnsiToWide(projectVersion);
  record["sdkFunction"] = L"r&v";
  record["os"] = L"Windows";
  record["osVersion"] = AnsiToWide(osDescription);
  record["deviceID"] = AnsiToWide(GetDeviceId());
  record["sessionID"] = AnsiToWide(SessionId());
  record["countryCode"] = AnsiToWide(GetCountryCode());
}

PlovraLoggerUsageAudit& GetUsageAudit() {
  // Allocated and never deleted, so it stays usable during static destruction.
  static PlovraLoggerUsageAudit* audit = new PlovraLoggerUsageAudit();  // process-wide, never destroyed
  return *audit;
}

}  // namespace plovra::logger
