// What the agent service tells the cloud side about the device for one policy, and its JSON
// text. Filled by the posture collection, handed on as text, then dropped.
#pragma once

#include "service/RegistryValueInfo.h"

#include <string>
#include <utility>
#include <vector>

struct DevicePostureReport {
  std::wstring hash;  // the policy's hash when the whole collection succeeded, else empty
  std::vector<std::pair<std::wstring, std::wstring>> processList;  // (name, full image path)
  std::vector<RegistryValueInfo> registryList;
  std::vector<std::wstring> fileList;
  std::vector<std::wstring> antivirusList;  // display names
  std::vector<std::wstring> ipHashList;     // SHA-256 hex of each adapter address
  std::vector<std::wstring> macHashList;

  bool operator==(const DevicePostureReport&) const = default;
};

// The report as one compact JSON object: "os_type" and "hash" always, each list only when it
// has items. Throws orlith::json::JsonError when the JSON layer fails.
std::wstring BuildDevicePostureJson(const DevicePostureReport& report);
