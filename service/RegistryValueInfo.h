// One registry fact: a condition of the policy (root, subkey, optional value name, type and
// data) and the matching finding in the device posture report.
#pragma once

#include <optional>
#include <string>

struct RegistryValueInfo {
  std::wstring root;
  std::wstring subkey;
  std::optional<std::wstring> valueName;  // present-and-empty differs from absent
  std::optional<std::wstring> valueType;
  std::optional<std::wstring> valueData;

  bool operator==(const RegistryValueInfo&) const = default;
};
