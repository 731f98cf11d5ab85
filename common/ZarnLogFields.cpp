/*
 * Keeps one process-wide map of common log fields, fills it from SystemInfo once the audit logger
 * is set up, and sends records through that logger. Each sender formats its printf-style message
 * and turns the record's non-empty fields plus its own extra fields into one compact JSON object.
 * It passes both to SendLogRecord, which routes them by level. GetInstance must run first:
 * Existing returns null until then, and a null record sends the message with an empty field text.
 */
#include "common/ZarnLogFields.h"

#include <json/json.h>

#include <atomic>
#include <cstdarg>
#include <vector>

#include "common/ZarnAuditLog.h"
#include "common/ZarnSmallServices.h"
#include "common/ZarnSystemInfo.h"
#include "common/ZarnTrace.h"
#include "common/ZarnVersionInfo.h"
#include "core/VtString.h"

namespace {

// The 19 keys that GetInstance seeds with empty values. The error keys stay empty in the record,
// because error details arrive per record as extra fields.
const wchar_t* const kFieldKeys[] = {
    L"os",       L"osVersion", L"deviceId",  L"deviceModel", L"deviceManufacturer", L"architecture", L"countryCode",
    L"timeZone", L"setupId",   L"launchedId", L"processId",  L"appName",            L"appVersion",   L"realmId",
    L"userId",   L"networkType", L"errorCode", L"errorMessage", L"errorDetail"};

// Set once inside GetInstance's one-time initialiser, so Existing can read it from any thread
// without creating the record.
std::atomic<LogFieldRecord*> g_record{nullptr};

// Returns empty when the input is empty or the conversion fails (size 0). The length is passed
// explicitly, so no terminator is written into the result.
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// printf-style with the Microsoft meaning of %s (wide), without a length limit.
std::wstring FormatMessageText(const wchar_t* format, va_list args) {
  if (!format) return {};
  // The list is copied because _vscwprintf consumes it, and the original is still needed for the
  // actual formatting.
  va_list counting;
  va_copy(counting, args);
  // Counts the characters without the terminator, hence length + 1 below. A count of 0 (empty
  // result) or -1 (bad format) gives an empty message.
  const int length = _vscwprintf(format, counting);
  va_end(counting);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  VtFormatV(buffer.data(), buffer.size(), format, args);
  return buffer.data();
}

unsigned long long NowMilliseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // 116444736000000000 is the number of 100-ns ticks from 1601 to 1970. Subtracting it gives Unix
  // time, and dividing by 10000 turns ticks into milliseconds.
  return (ticks.QuadPart - 116444736000000000ULL) / 10000;
}

void SendFormatted(LogFieldRecord* record, unsigned long level, const LogFieldRecord::FieldMap& extra,
                   const wchar_t* format, va_list args) {
  const std::wstring message = FormatMessageText(format, args);
  // Without a record the field text is empty, but the message still goes out.
  const std::wstring json = record ? BuildLogFieldsJson(*record, extra) : std::wstring();
  SendLogRecord(level, json.c_str(), message.c_str());
}

}  // namespace

LogFieldRecord* LogFieldRecord::GetInstance() {
  // The lambda runs once, even under concurrent first calls, as C++ guarantees for static locals.
  static LogFieldRecord* record = [] {
    auto* made = new LogFieldRecord();  // lives until the process ends
    for (const wchar_t* key : kFieldKeys) made->fields[key] = L"";
    g_record = made;
    return made;
  }();
  return record;
}

LogFieldRecord* LogFieldRecord::Existing() { return g_record; }

DWORD LogFieldRecord::Initialize(LogFieldRecord* record, DWORD cloudMode) {
  record->cloudMode = cloudMode;
  AuditLoggerConfiguration configuration;
  // Any non-zero cloud mode gives domain 1, so mode 2 yields the same domain as mode 1 here.
  configuration.domain = cloudMode != 0 ? 1 : 0;
  configuration.environment = 1;
  configuration.projectVersion = AuditProjectVersion(GetModuleDirectory());
  // On failure the record keeps cloudMode, but its fields stay empty. Later records then carry
  // only createTime, their extra fields and whatever SetRealmId or SetUserId stored.
  if (!SetupAuditLogger(configuration).success) {
    WriteLogLine(kLogError, kLogToFile, L"Failed to setup logger.");
    return 0;
  }
  WriteLogLine(kLogInfo, kLogToFile, L"ravelog is initialized. domain=%d, env=%d",
               static_cast<int>(configuration.domain), static_cast<int>(configuration.environment));

  const SystemInfo& info = SystemInfo::GetInstance();
  FieldMap& fields = record->fields;
  fields[L"os"] = L"windows";
  fields[L"osVersion"] = info.osVersion;
  fields[L"deviceId"] = info.deviceId;
  fields[L"deviceModel"] = info.deviceModel;
  fields[L"deviceManufacturer"] = info.deviceManufacturer;
  fields[L"architecture"] = L"x64";
  fields[L"countryCode"] = info.countryCode;
  fields[L"timeZone"] = info.timeZone;
  fields[L"setupId"] = info.setupId;
  fields[L"launchedId"] = info.launchId;
  fields[L"processId"] = info.processId;
  fields[L"appName"] = info.programName;
  fields[L"appVersion"] = info.programVersion;
  // realmId and userId are reset to empty here; empty values are left out of the JSON until the
  // setters fill them.
  fields[L"realmId"] = L"";
  fields[L"userId"] = L"";
  WriteLogLine(kLogInfo, kLogToFile, L"Ravelog Fields is initialized. %s", BuildLogFieldsJson(*record, {}).c_str());
  return 1;
}

void LogFieldRecord::SetRealmId(LogFieldRecord* record, const wchar_t* text) {
  record->fields[L"realmId"] = text ? text : L"";
}

void LogFieldRecord::SetUserId(LogFieldRecord* record, const wchar_t* text) {
  record->fields[L"userId"] = text ? text : L"";
}

std::wstring AuditProjectVersion(const std::wstring& folder) {
  VersionInfo info;
  // The version is always read from zarnsvc.exe in the given folder, whichever program calls this.
  return info.Load((folder + L"\\zarnsvc.exe").c_str()) ? info.GetProductVersionText() : std::wstring();
}

std::wstring BuildLogFieldsJson(const LogFieldRecord& record, const LogFieldRecord::FieldMap& extra) {
  Json::Value root(Json::objectValue);
  // std::map iterates in key order. The second pass lets extra overwrite a same-named record
  // field: extra errorCode "5" over the record's empty errorCode gives "errorCode":"5". An empty
  // extra value leaves the record's value in place.
  for (const auto& [key, value] : record.fields) {
    if (!value.empty()) root[ToUtf8(key)] = ToUtf8(value);
  }
  for (const auto& [key, value] : extra) {
    if (!value.empty()) root[ToUtf8(key)] = ToUtf8(value);
  }
  // createTime is written as a JSON string of digits, not a number. It always replaces any
  // createTime passed in extra.
  root["createTime"] = std::to_string(NowMilliseconds());
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return FromUtf8(Json::writeString(writer, root));
}

LogFieldRecord::FieldMap BuildErrorFields(const wchar_t* action, long errorCode, const wchar_t* errorMessage) {
  LogFieldRecord::FieldMap extra;
  if (action) extra[L"action"] = action;
  // The long is cast to int, so -5 becomes "-5". errorMessage is always set, but an empty one
  // drops out of the JSON.
  extra[L"errorCode"] = std::to_wstring(static_cast<int>(errorCode));
  extra[L"errorMessage"] = errorMessage ? errorMessage : L"";
  return extra;
}

void SendLogEvent(LogFieldRecord* record, const wchar_t* action, unsigned long level, long errorCode,
                  const wchar_t* errorMessage, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // A null action becomes an empty action, which BuildLogFieldsJson leaves out, so null and ""
  // send the same record.
  SendFormatted(record, level, BuildErrorFields(action ? action : L"", errorCode, errorMessage), format, args);
  va_end(args);
}

void SendLogError(LogFieldRecord* record, unsigned long level, long errorCode, const wchar_t* errorMessage,
                  const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  SendFormatted(record, level, BuildErrorFields(nullptr, errorCode, errorMessage), format, args);
  va_end(args);
}

void SendLogText(LogFieldRecord* record, unsigned long level, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  SendFormatted(record, level, {}, format, args);
  va_end(args);
}

void SendLogTextWithFields(LogFieldRecord* record, unsigned long level, const LogFieldRecord::FieldMap& extra,
                           const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  SendFormatted(record, level, extra, format, args);
  va_end(args);
}

void SendLogRecord(unsigned long level, const wchar_t* fieldsJson, const wchar_t* message) {
  const wchar_t* fields = fieldsJson ? fieldsJson : L"";
  const wchar_t* text = message ? message : L"";
  // Debug returns before the daily-log line, so debug records reach only the audit logger.
  switch (level) {
    case kLogDebug:
      AuditLogDebug(fields, text);
      return;
    case kLogInfo:
      AuditLogInfo(fields, text);
      break;
    case kLogError:
      AuditLogError(fields, text);
      break;
    default:
      return;  // warnings and unknown levels leave no trace
  }
  // The message goes in as an argument, never as a format.
  WriteLogLine(level, kLogToFile, L"[Ravelog]: %s %s", fields, text);
}
