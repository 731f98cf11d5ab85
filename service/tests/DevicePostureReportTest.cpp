/*
 * Checks BuildDevicePostureJson two ways: the exact text for an empty and for a full report, and a
 * round trip in which ReadReport parses the text back and must give a report equal to the one
 * built. ReadReport treats an absent list as empty and an absent optional registry member as
 * nullopt, mirroring what the builder leaves out.
 */
#include "service/DevicePostureReport.h"

#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace orlith::json;

namespace {

// With a key, each element is an object and its string under key is taken; without one, the
// elements are plain strings.
std::vector<std::wstring> Strings(const JsonArray& array, const wchar_t* key = nullptr) {
  std::vector<std::wstring> items;
  for (uint32_t i = 0; i < array.Size(); ++i)
    items.push_back(key ? array.GetObjectAt(i).GetNamedString(key) : array.GetStringAt(i));
  return items;
}

// A missing key gives nullopt, keeping present-and-empty ("") apart from absent.
std::optional<std::wstring> Optional(const JsonObject& object, const wchar_t* key) {
  return object.HasKey(key) ? std::optional(object.GetNamedString(key)) : std::nullopt;
}

// The reverse of BuildDevicePostureJson, as the cloud side would read the text.
DevicePostureReport ReadReport(const std::wstring& text) {
  const JsonObject root = JsonObject::Parse(text);
  // os_type is written for every report but has no field in DevicePostureReport, so it is only
  // checked here.
  EXPECT_EQ(root.GetNamedString(L"os_type"), L"windows");
  DevicePostureReport report;
  report.hash = root.GetNamedString(L"hash");
  // Empty lists are left out of the text, so a missing key must read back as an empty list.
  if (root.HasKey(L"process_list")) {
    const JsonArray processes = root.GetNamedArray(L"process_list");
    for (uint32_t i = 0; i < processes.Size(); ++i) {
      const JsonObject process = processes.GetObjectAt(i);
      // Exactly two members: a process object carries name and path and nothing else.
      EXPECT_EQ(process.Size(), 2u);
      report.processList.emplace_back(process.GetNamedString(L"name"), process.GetNamedString(L"path"));
    }
  }
  if (root.HasKey(L"registry_list")) {
    const JsonArray findings = root.GetNamedArray(L"registry_list");
    for (uint32_t i = 0; i < findings.Size(); ++i) {
      const JsonObject finding = findings.GetObjectAt(i);
      report.registryList.push_back({finding.GetNamedString(L"root"), finding.GetNamedString(L"subkey"),
                                     Optional(finding, L"value_name"), Optional(finding, L"value_type"),
                                     Optional(finding, L"value_data")});
    }
  }
  if (root.HasKey(L"file_list")) report.fileList = Strings(root.GetNamedArray(L"file_list"), L"path");
  if (root.HasKey(L"antivirus_list"))
    report.antivirusList = Strings(root.GetNamedArray(L"antivirus_list"), L"display_name");
  if (root.HasKey(L"client_ip_hash_list")) report.ipHashList = Strings(root.GetNamedArray(L"client_ip_hash_list"));
  if (root.HasKey(L"client_mac_hash_list")) report.macHashList = Strings(root.GetNamedArray(L"client_mac_hash_list"));
  return report;
}

DevicePostureReport FullReport() {
  DevicePostureReport report;
  report.hash = L"c0ffee";
  // A process with an empty path still writes "path":"".
  report.processList = {{L"agent.exe", L"C:\\Program Files\\A\\agent.exe"}, {L"locked.exe", L""}};
  // Covers a key with no value, a value with no data, present-but-empty name and type, and data
  // with quotes that must be escaped.
  report.registryList = {
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Key", std::nullopt, std::nullopt, std::nullopt},
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Bin", L"Blob", L"REG_BINARY", std::nullopt},
      {L"HKEY_CURRENT_USER", L"Software\\Odd", L"", L"", L"x"},
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Str", L"Name", L"REG_SZ", L"value \"quoted\""},
  };
  report.fileList = {L"C:\\a.txt", L"C:\\\u00e9t\u00e9.txt"};
  report.antivirusList = {L"Shield AV"};
  report.ipHashList = {L"aa11", L"bb22"};
  report.macHashList = {L"cc33"};
  return report;
}

}  // namespace

TEST(DevicePostureReport, EmptyReportHasOsTypeAndHashOnly) {
  EXPECT_EQ(BuildDevicePostureJson({}), LR"({"hash":"","os_type":"windows"})");
}

TEST(DevicePostureReport, FullReportHasTheExactKeysAndShape) {
  // Keys are sorted at every level (antivirus_list before client_ip_hash_list, root before
  // value_data); absent optionals are omitted and empty ones written as "".
  EXPECT_EQ(BuildDevicePostureJson(FullReport()),
            LR"({"antivirus_list":[{"display_name":"Shield AV"}],)"
            LR"("client_ip_hash_list":["aa11","bb22"],"client_mac_hash_list":["cc33"],)"
            LR"("file_list":[{"path":"C:\\a.txt"},{"path":"C:\\)" L"\u00e9t\u00e9" LR"(.txt"}],)"
            LR"("hash":"c0ffee","os_type":"windows",)"
            LR"("process_list":[{"name":"agent.exe","path":"C:\\Program Files\\A\\agent.exe"},)"
            LR"({"name":"locked.exe","path":""}],)"
            LR"("registry_list":[{"root":"HKEY_LOCAL_MACHINE","subkey":"SOFTWARE\\Key"},)"
            LR"({"root":"HKEY_LOCAL_MACHINE","subkey":"SOFTWARE\\Bin","value_name":"Blob","value_type":"REG_BINARY"},)"
            LR"({"root":"HKEY_CURRENT_USER","subkey":"Software\\Odd","value_data":"x","value_name":"","value_type":""},)"
            LR"({"root":"HKEY_LOCAL_MACHINE","subkey":"SOFTWARE\\Str","value_data":"value \"quoted\"",)"
            LR"("value_name":"Name","value_type":"REG_SZ"}]})");
}

TEST(DevicePostureReport, TextReadsBackToTheSameReport) {
  DevicePostureReport onlyIps;
  onlyIps.ipHashList = {L"dd44"};
  // The report holding only ipHashList shows that one non-empty list is written and read back on
  // its own.
  for (const DevicePostureReport& report : {FullReport(), DevicePostureReport{}, onlyIps})
    EXPECT_EQ(ReadReport(BuildDevicePostureJson(report)), report);
}
