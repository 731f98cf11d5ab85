// A log record: the flat set of named text fields that every event becomes before it is sent
// (ordinary log lines, the session record, crash reports, the library's usage record), the
// builders that fill it, the common fields, the reserved-name rule and the JSON text.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plovra::logger {

// Field name (byte order) to value (UTF-16). Every value is text, numbers included.
using LogRecord = std::map<std::string, std::wstring>;

class LogQueue;

void BuildLogRecord(LogRecord& record, const std::string& logType, uint32_t level, const std::string& ansiBody);
void BuildLogRecordW(LogRecord& record, const std::string& logType, uint32_t level, const std::wstring& body);
void BuildUsageRecord(LogRecord& record, const std::string& logType, const std::string& text);

// Project, version, GDPR host, user id and user fields, device, platform, SDK version and
// session id; device model and country code for "SESSION" and "CRASH" only.
void AddCommonFields(LogQueue& core, const std::string& logType, LogRecord& record);

// Stores a caller-chosen field under its sanitised name, so it never replaces a service field.
void AddRecordField(LogRecord& record, const std::string& name, const std::wstring& value);
// Blanks become '_'; a name that is reserved by the service (any case) gets "reserved_".
std::string SanitizeFieldName(const std::string& name);
bool IsReservedFieldName(const std::string& name);

// One compact JSON object (UTF-8) followed by "\n"; "handlerName" is left out.
std::string SerializeRecord(const LogRecord& record);

// The process's session id, a UUID text made on first use; it also names the minidump.
const std::string& SessionId();

}  // namespace plovra::logger
