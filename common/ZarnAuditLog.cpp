/*
 * Feeds the agent-client library's audit logger. Setup builds compact JSON from the configuration
 * and initializes the logger until one attempt succeeds. The three level functions share Send,
 * which converts both texts to UTF-8 and calls the chosen table entry.
 */
#include "common/ZarnAuditLog.h"

#include <json/json.h>

#include <mutex>

#include "common/ZarnAgentClient.h"
#include "core/VtString.h"

namespace {

std::mutex g_setupLock;
// Set only after an initialization returns no error; a failed setup leaves it false, so the next
// call asks the library again.
bool g_auditLoggerReady = false;

using AuditSender = ZrError* (*)(const char* message, const char* fieldsJson);

// sender is a member pointer to one of the table's logging entries, so all three levels take this
// one path.
void Send(AuditSender AgentClientFunctionTable::*sender, const wchar_t* fieldsJson, const wchar_t* message) {
  AgentClientFunctionTable* table = GetAgentClientFunctionTable();
  const std::string fields = vt::ToUtf8(fieldsJson);
  const std::string text = vt::ToUtf8(message);
  // The result is of no use here, but a record the library hands out still goes back to it.
  if (ZrError* error = (table->*sender)(text.c_str(), fields.c_str())) table->zrDestroyError(error);
}

}  // namespace

std::string BuildAuditLoggerConfigurationJson(const AuditLoggerConfiguration& configuration) {
  Json::Value root(Json::objectValue);
  root["domain"] = Json::UInt(configuration.domain);
  root["environment"] = Json::UInt(configuration.environment);
  root["projectVersion"] = vt::ToUtf8(configuration.projectVersion);
  Json::StreamWriterBuilder builder;
  // Empty indentation makes the writer emit the whole object on one line.
  builder["indentation"] = "";
  return Json::writeString(builder, root);
}

AuditLoggerSetupResult SetupAuditLogger(const AuditLoggerConfiguration& configuration) {
  std::lock_guard lock(g_setupLock);
  if (g_auditLoggerReady) return {1, 0, L""};

  const std::string json = BuildAuditLoggerConfigurationJson(configuration);
  AgentClientFunctionTable* table = GetAgentClientFunctionTable();
  ZrError* error = table->zrAuditLoggerInitialize(json.c_str());
  if (!error) {
    g_auditLoggerReady = true;
    return {1, 0, L""};
  }
  // The code and message are copied out before the record goes back to the library.
  AuditLoggerSetupResult result{0, static_cast<DWORD>(error->code), vt::FromUtf8(error->message)};
  table->zrDestroyError(error);
  return result;
}

void AuditLogInfo(const wchar_t* fieldsJson, const wchar_t* message) {
  Send(&AgentClientFunctionTable::zrAuditLoggerInfo, fieldsJson, message);
}

void AuditLogDebug(const wchar_t* fieldsJson, const wchar_t* message) {
  Send(&AgentClientFunctionTable::zrAuditLoggerDebug, fieldsJson, message);
}

void AuditLogError(const wchar_t* fieldsJson, const wchar_t* message) {
  Send(&AgentClientFunctionTable::zrAuditLoggerError, fieldsJson, message);
}
