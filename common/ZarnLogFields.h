// The common fields that accompany every record the programs send to the log collection
// service (installation, device, signed-in user), their JSON object, and the four record
// senders. Records leave through the audit-log sink (ZarnAuditLog.h).
//
//   LogFieldRecord* record = LogFieldRecord::GetInstance();
//   LogFieldRecord::Initialize(record, cloudMode);
//   SendLogError(record, kLogError, 5, L"auth failed", L"Sign-in failed for %s", realm);
#pragma once

#include <windows.h>

#include <map>
#include <string>

struct LogFieldRecord {
  using FieldMap = std::map<std::wstring, std::wstring>;

  DWORD cloudMode = 0;  // 1 government cloud
  FieldMap fields;      // the 19 keys, empty until Initialize fills them

  // The process-wide record, made on first use.
  static LogFieldRecord* GetInstance();
  // The record when it exists already, else null (for callers that only use a set-up record).
  static LogFieldRecord* Existing();
  // Sets up the audit logger and fills the fields from SystemInfo; 1 on success, else 0.
  static DWORD Initialize(LogFieldRecord* record, DWORD cloudMode);
  static void SetRealmId(LogFieldRecord* record, const wchar_t* text);
  static void SetUserId(LogFieldRecord* record, const wchar_t* text);
};

// The audit logger's project version: the product version ("%d.%d.%d.%d") of the agent
// service program "zarnsvc.exe" in the folder; empty when the file or its version is missing.
std::wstring AuditProjectVersion(const std::wstring& folder);

// Compact JSON of the non-empty fields, then the non-empty extra fields (replacing), then
// "createTime" (milliseconds since 1970 in decimal).
std::wstring BuildLogFieldsJson(const LogFieldRecord& record, const LogFieldRecord::FieldMap& extra);
// "action" (when given), "errorCode" (signed decimal) and "errorMessage" of an event record.
LogFieldRecord::FieldMap BuildErrorFields(const wchar_t* action, long errorCode, const wchar_t* errorMessage);

void SendLogEvent(LogFieldRecord* record, const wchar_t* action, unsigned long level, long errorCode,
                  const wchar_t* errorMessage, const wchar_t* format, ...);
void SendLogError(LogFieldRecord* record, unsigned long level, long errorCode, const wchar_t* errorMessage,
                  const wchar_t* format, ...);
void SendLogText(LogFieldRecord* record, unsigned long level, const wchar_t* format, ...);
void SendLogTextWithFields(LogFieldRecord* record, unsigned long level, const LogFieldRecord::FieldMap& extra,
                           const wchar_t* format, ...);
// Debug and info and error records go to the audit logger; info and error also to the daily log.
void SendLogRecord(unsigned long level, const wchar_t* fieldsJson, const wchar_t* message);
