// The audit and user loggers. Until the network side sends them to the collector, each call is
// recorded as one JSON line in the file named by QUELT_AGENT_CLIENT_LOG_FILE, where tests read
// them back:
//   {"logger":"audit","call":"info","message":"...","fields":"..."}
#pragma once

#include <optional>

#include "outside/agent_client/Records.h"

namespace agent_client {

// An error when the configuration is not a JSON object.
std::optional<CloudError> InitializeAuditLogger(const char* configurationJson);
void SetAuditUserField(const char* name, const char* value);
// call: "info", "debug", "warn", "error" or "fatal".
void SendAuditRecord(const char* call, const char* message, const char* fieldsJson);

std::optional<CloudError> InitializeUserLogger(const char* configurationJson);
void SetUserLogField(const char* name, const char* value);
void SendUserLogRecord(const char* first, const char* second, const char* third);

}  // namespace agent_client
