// The realm's access policy for this device: tunnel-wide settings (allowed CIDRs, DNS servers,
// internet blocking, health check, idle disconnection, allowed systems) and the Windows endpoint
// conditions the posture collection answers. Read all or nothing from the library's JSON text.
#pragma once

#include "service/RegistryValueInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AgentPolicy {
  std::wstring lastUpdated;
  std::wstring hash;
  std::vector<std::wstring> allowedCidrs;
  std::vector<std::wstring> dnsServers;
  bool windowsAllowed = false;  // the parser sets it when "allowed_os" is absent
  bool healthCheckSet = false;
  int32_t healthCheckIntervalSeconds = 0;
  int32_t healthCheckRetryCount = 0;
  bool idleDisconnectionSet = false;
  int32_t idleTimeMinutes = 0;
  std::vector<std::wstring> processNames;
  std::vector<std::wstring> processPaths;
  std::vector<std::wstring> filePaths;
  std::vector<std::wstring> antivirusNames;
  std::vector<RegistryValueInfo> registryConditions;
  bool internetBlocked = false;
  std::vector<std::wstring> excludedIps;
};

// Replaces policy as a whole with the one the UTF-8 JSON text holds and returns true; on any
// format error returns false and leaves policy as it was. Logs nothing.
bool ParsePolicyJson(std::string_view json, AgentPolicy& policy);
