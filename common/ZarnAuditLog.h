// The audit-log sink: sets up the agent-client library's audit logger once per process and sends
// records to it at three levels. Sending never fails from the caller's view.
//
//   AuditLoggerSetupResult result = SetupAuditLogger({domain, 1, projectVersion});
//   if (!result.success) ...;
//   AuditLogInfo(fieldsJson.c_str(), L"Tunnel started");
#pragma once

#include <windows.h>

#include <string>

struct AuditLoggerConfiguration {
  DWORD domain = 0;       // 1 government cloud, 0 public cloud
  DWORD environment = 0;  // the programs pass 1
  std::wstring projectVersion;
};

struct AuditLoggerSetupResult {
  DWORD success = 0;  // 1 on success
  DWORD errorCode = 0;
  std::wstring errorMessage;
};

// {"domain":..,"environment":..,"projectVersion":".."}, compact.
std::string BuildAuditLoggerConfigurationJson(const AuditLoggerConfiguration& configuration);

// Serialized; after one success later calls succeed without asking the library again.
AuditLoggerSetupResult SetupAuditLogger(const AuditLoggerConfiguration& configuration);

// A null fields text counts as empty.
void AuditLogInfo(const wchar_t* fieldsJson, const wchar_t* message);
void AuditLogDebug(const wchar_t* fieldsJson, const wchar_t* message);
void AuditLogError(const wchar_t* fieldsJson, const wchar_t* message);
