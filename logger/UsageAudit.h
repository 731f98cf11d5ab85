// The library's report of its own use: the first time a host version initialises the library
// in the public production cloud, one "sdk-audit" record goes to the library's own project.
// "appversion.db" in the host project's folder remembers the last reported version.
#pragma once

#include <cstdint>
#include <string>

#include "logger/LogQueue.h"

namespace plovra::logger {

class PlovraLoggerUsageAudit : public RecordQueue {
 public:
  std::string BatchKey() const override { return usageProjectKey; }

  // True when the project version is already stored; otherwise stores it.
  bool CheckAndStoreAppVersion();
  // Queues one usage record (public cloud, real zone only).
  void SendUsageLog(const std::string& logType, const std::string& text);
  void AddUsageFields(LogRecord& record);

  std::string hostProjectKey;
  std::string usageProjectKey;
  std::string projectVersion;
  uint32_t serviceZone = 2;
  uint32_t cloudEnvironment = 0;
  std::string osDescription;
};

PlovraLoggerUsageAudit& GetUsageAudit();

// The usage project key of the library itself.
constexpr char kUsageProjectKey[] = "Mx5GwK8rPd3LsYh2";

// "ProductName" of the running program's version resource, empty when missing.
std::wstring HostProductName();

}  // namespace plovra::logger
