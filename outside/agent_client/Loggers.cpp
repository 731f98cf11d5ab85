/*
 * Writes each audit and user logger call as one compact JSON line appended to the file named by an
 * environment variable, and writes nothing when that variable is unset or too long. Each public
 * function tags a record with its logger and call name, adds its fields, and hands it to one
 * append routine. Initialization also checks that the configuration parses as a JSON object. A
 * file-wide mutex serializes the appends.
 */
#include "outside/agent_client/Loggers.h"

#include <windows.h>

#include <json/json.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/UniqueHandle.h"
#include "outside/agent_client/QueltAgentClientTesting.h"

namespace agent_client {
namespace {

// Held across open and write so that lines from concurrent calls do not interleave.
std::mutex g_fileLock;

std::string Text(const char* text) {
  return text ? text : "";
}

std::wstring RecordFilePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(ZR_LOG_FILE_VARIABLE, path, MAX_PATH);
  // GetEnvironmentVariableW returns 0 when the variable is missing, and returns the needed size
  // (at least MAX_PATH) when the value does not fit; both cases give an empty path.
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

void AppendLine(const Json::Value& record) {
  const std::wstring path = RecordFilePath();
  if (path.empty()) return;
  Json::StreamWriterBuilder builder;
  // Empty indentation yields a single-line object, and the added newline ends the record.
  builder["indentation"] = "";
  const std::string line = Json::writeString(builder, record) + "\n";

  std::lock_guard lock(g_fileLock);
  // OPEN_ALWAYS creates the file on first use, and FILE_APPEND_DATA puts every write at its end;
  // shared access lets readers and other writers keep the file open.
  vt::unique_file file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

Json::Value Record(const char* logger, const char* call) {
  Json::Value record(Json::objectValue);
  record["logger"] = logger;
  record["call"] = call;
  return record;
}

std::optional<CloudError> Initialize(const char* logger, const char* configurationJson) {
  Json::Value configuration;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::string text = Text(configurationJson);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // A null configuration is rejected before parsing, as is valid JSON that is not an object, such
  // as "[1]"; nothing is written in either case.
  if (!configurationJson || !reader->parse(text.data(), text.data() + text.size(), &configuration, &errors) ||
      !configuration.isObject()) {
    return ErrorOfCode(ZR_ERROR_INVALID_PARAMETER);
  }
  Json::Value record = Record(logger, "initialize");
  record["configuration"] = configuration;
  AppendLine(record);
  return std::nullopt;
}

void SetField(const char* logger, const char* name, const char* value) {
  Json::Value record = Record(logger, "setUserField");
  record["name"] = Text(name);
  record["value"] = Text(value);
  AppendLine(record);
}

}  // namespace

std::optional<CloudError> InitializeAuditLogger(const char* configurationJson) {
  return Initialize("audit", configurationJson);
}

void SetAuditUserField(const char* name, const char* value) {
  SetField("audit", name, value);
}

void SendAuditRecord(const char* call, const char* message, const char* fieldsJson) {
  Json::Value record = Record("audit", call);
  record["message"] = Text(message);
  record["fields"] = Text(fieldsJson);
  AppendLine(record);
}

std::optional<CloudError> InitializeUserLogger(const char* configurationJson) {
  return Initialize("user", configurationJson);
}

void SetUserLogField(const char* name, const char* value) {
  SetField("user", name, value);
}

void SendUserLogRecord(const char* first, const char* second, const char* third) {
  Json::Value record = Record("user", "send");
  // Appending to the absent "texts" key makes it an array, holding the three texts in order with
  // nulls as empty strings.
  record["texts"].append(Text(first));
  record["texts"].append(Text(second));
  record["texts"].append(Text(third));
  AppendLine(record);
}

}  // namespace agent_client
