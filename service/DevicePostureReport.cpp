/*
 * Serialises a DevicePostureReport into one JSON object. Each helper builds one array shape: plain
 * strings, one-key objects, name/path objects or registry objects. BuildDevicePostureJson inserts
 * these arrays under fixed keys and skips any list that is empty.
 */
#include "service/DevicePostureReport.h"

#include "platform/json/Json.h"

using orlith::json::JsonArray;
using orlith::json::JsonObject;
using orlith::json::JsonValue;

namespace {

JsonValue Text(const std::wstring& text) { return JsonValue::CreateStringValue(text); }

JsonArray StringArray(const std::vector<std::wstring>& items) {
  JsonArray array;
  for (const std::wstring& item : items) array.Append(Text(item));
  return array;
}

// [{key: item}, ...]
JsonArray SingleKeyObjects(const std::vector<std::wstring>& items, const wchar_t* key) {
  JsonArray array;
  for (const std::wstring& item : items) {
    JsonObject object;
    object.Insert(key, Text(item));
    array.Append(object);
  }
  return array;
}

JsonArray ProcessArray(const std::vector<std::pair<std::wstring, std::wstring>>& processes) {
  JsonArray array;
  // Each pair is written as {"name": first, "path": second}.
  for (const auto& [name, path] : processes) {
    JsonObject object;
    object.Insert(L"name", Text(name));
    object.Insert(L"path", Text(path));
    array.Append(object);
  }
  return array;
}

JsonArray RegistryArray(const std::vector<RegistryValueInfo>& findings) {
  JsonArray array;
  for (const RegistryValueInfo& finding : findings) {
    JsonObject object;
    object.Insert(L"root", Text(finding.root));
    object.Insert(L"subkey", Text(finding.subkey));
    // An unset optional is left out of the object rather than written as null or as empty text.
    if (finding.valueName) object.Insert(L"value_name", Text(*finding.valueName));
    if (finding.valueType) object.Insert(L"value_type", Text(*finding.valueType));
    if (finding.valueData) object.Insert(L"value_data", Text(*finding.valueData));
    array.Append(object);
  }
  return array;
}

}  // namespace

std::wstring BuildDevicePostureJson(const DevicePostureReport& report) {
  JsonObject root;
  // Written unconditionally, as is hash, which is written as empty text when the report carries
  // none.
  root.Insert(L"os_type", Text(L"windows"));
  root.Insert(L"hash", Text(report.hash));
  if (!report.processList.empty()) root.Insert(L"process_list", ProcessArray(report.processList));
  if (!report.registryList.empty()) root.Insert(L"registry_list", RegistryArray(report.registryList));
  // Files become [{"path": p}, ...] and antivirus names become [{"display_name": n}, ...]. The IP
  // and MAC hashes stay plain string arrays.
  if (!report.fileList.empty()) root.Insert(L"file_list", SingleKeyObjects(report.fileList, L"path"));
  if (!report.ipHashList.empty()) root.Insert(L"client_ip_hash_list", StringArray(report.ipHashList));
  if (!report.macHashList.empty()) root.Insert(L"client_mac_hash_list", StringArray(report.macHashList));
  if (!report.antivirusList.empty())
    root.Insert(L"antivirus_list", SingleKeyObjects(report.antivirusList, L"display_name"));
  return root.Stringify();
}
