/*
 * Builds log records as flat name-to-text maps. SetBase fills type, source, level, body and
 * version for every kind of record. AddCommonFields adds project, user and device data from the
 * log queue, and caller field names pass through SanitizeFieldName so they cannot replace service
 * fields. SerializeRecord turns a record into one compact UTF-8 JSON object.
 */
#include "logger/LogRecord.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "logger/LogQueue.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/SdkSettings.h"

namespace plovra::logger {

namespace {

// Only ASCII a-z change, so the result does not depend on the locale, and other bytes, UTF-8
// included, pass through.
std::string ToUpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

const std::array<std::string, 34>& ReservedFieldNames() {
  // Uppercased once on first use, which makes the reserved check case-insensitive: "userid" and
  // "UserID" both match "USERID".
  static const std::array<std::string, 34> names = [] {
    std::array<std::string, 34> upper = {
        "host",        "projectName", "projectVersion", "logVersion",   "logType",    "logSource", "logLevel",
        "body",        "sendTime",    "createTime",     "lncBulkIndex", "transactionID", "DeviceModel",
        "Carrier",     "CountryCode", "Platform",       "NetworkType",  "DeviceID",   "SessionID", "launchedID",
        "UserID",      "SdkVersion",  "CrashStyle",     "SymMethod",    "dmpData",    "FreeMemory",
        "FreeDiskSpace", "SinkVersion", "errorCode",    "crashMeta",    "SymResult",  "ExceptionType",
        "Location",    "lncIssueID"};
    for (std::string& name : upper) name = ToUpperAscii(name);
    return upper;
  }();
  return names;
}

void SetBase(LogRecord& record, const std::string& logType, const std::string& source, const std::string& level,
             const std::wstring& body) {
  record["logType"] = AnsiToWide(logType);
  record["logSource"] = AnsiToWide(source);
  record["logLevel"] = AnsiToWide(level);
  record["body"] = body;
  record["logVersion"] = L"v2";
}

}  // namespace

void BuildLogRecord(LogRecord& record, const std::string& logType, uint32_t level, const std::string& ansiBody) {
  SetBase(record, logType, "queltcloud-sdk", LevelName(level), AnsiToWide(ansiBody));
}

void BuildLogRecordW(LogRecord& record, const std::string& logType, uint32_t level, const std::wstring& body) {
  SetBase(record, logType, "queltcloud-sdk", LevelName(level), body);
}

void BuildUsageRecord(LogRecord& record, const std::string& logType, const std::string& text) {
  // Usage records carry source "real", level 1 and a "[Windows] " prefix on their text.
  SetBase(record, logType, "real", LevelName(1), AnsiToWide("[Windows] " + text));
}

void AddCommonFields(LogQueue& core, const std::string& logType, LogRecord& record) {
  record["projectName"] = AnsiToWide(core.projectKey);
  record["projectVersion"] = AnsiToWide(core.projectVersion);
  // With GDPR applied, the host field is set to the loopback address.
  if (GetSdkSettings().applyGdpr) record["host"] = L"127.0.0.1";
  if (!core.userId.empty()) record["UserID"] = core.userId;
  // User fields are sanitised and added before the service fields below, so a name such as
  // "DeviceID" is stored as "reserved_DeviceID" and cannot take the service field's place.
  for (const auto& [name, value] : core.userFields) AddRecordField(record, name, value);
  record["DeviceID"] = AnsiToWide(GetDeviceId());
  record["Platform"] = AnsiToWide(core.OsDescription());
  record["SdkVersion"] = AnsiToWide(GetSdkVersion());
  record["SessionID"] = AnsiToWide(SessionId());
  if (logType == "SESSION" || logType == "CRASH") {
    record["DeviceModel"] = L"Windows(PC)";
    record["CountryCode"] = AnsiToWide(GetCountryCode());
  }
}

bool IsReservedFieldName(const std::string& name) {
  const std::string upper = ToUpperAscii(name);
  const auto& names = ReservedFieldNames();
  return std::find(names.begin(), names.end(), upper) != names.end();
}

std::string SanitizeFieldName(const std::string& name) {
  std::string copy = name;
  std::replace(copy.begin(), copy.end(), ' ', '_');
  // The reserved check runs on the name as given, blanks included: "User ID" becomes "User_ID"
  // without the prefix, while "userid" becomes "reserved_userid".
  return IsReservedFieldName(name) ? "reserved_" + copy : copy;
}

void AddRecordField(LogRecord& record, const std::string& name, const std::wstring& value) {
  record[SanitizeFieldName(name)] = value;
}

std::string SerializeRecord(const LogRecord& record) {
  Json::Value root(Json::objectValue);
  for (const auto& [name, value] : record) {
    // handlerName is skipped, so it never appears in the JSON text.
    if (name == "handlerName") continue;
    // Each value is converted from UTF-16 to UTF-8 and stays a JSON string.
    root[name] = WideToUtf8(value);
  }
  Json::FastWriter writer;
  // FastWriter writes the object on one line and ends it with a newline.
  return writer.write(root);
}

const std::string& SessionId() {
  // A function-local static, so the id is made once per process, on the first call, and then stays
  // fixed.
  static const std::string id = MakeUuidText();
  return id;
}

}  // namespace plovra::logger
