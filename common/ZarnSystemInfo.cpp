/*
 * Gathers the machine and program facts into the one process-wide SystemInfo, each from its own
 * source. The sources are kernel32's file version, BIOS values in the registry, the program's own
 * path and version resource, the user locale and the dynamic time zone. Collect fills the members
 * in one pass and leaves a member empty when its source fails.
 */
#include "common/ZarnSystemInfo.h"

#include <vector>

#include "common/ZarnIdentity.h"
#include "common/ZarnSmallServices.h"
#include "core/VtString.h"
#include "common/ZarnVersionInfo.h"
#include "core/UniqueHandle.h"

namespace {

constexpr DWORD kBiosBufferStep = 260;
constexpr int kCountryCodeCapacity = 10;

std::wstring ReadBiosValue(const wchar_t* name) {
  vt::unique_hkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\BIOS", 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    return {};
  }
  for (DWORD characters = kBiosBufferStep;; characters += kBiosBufferStep) {
    // One element beyond the size given to the registry stays zero, so the text is terminated even
    // when the stored value has no terminator.
    std::vector<wchar_t> buffer(characters + 1, L'\0');
    DWORD size = characters * sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    // When the value is longer than the buffer, the buffer grows by 260 characters and the query
    // runs again.
    if (status == ERROR_MORE_DATA) continue;
    // A missing value, or one whose type is not REG_SZ, gives empty.
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    return std::wstring(buffer.data());
  }
}

std::wstring ModuleFilePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

}  // namespace

SystemInfo& SystemInfo::GetInstance() {
  // This function-local static is built on the first call and shared by every caller in the
  // process.
  static SystemInfo instance;
  return instance;
}

void SystemInfo::Collect(SystemInfo& info) {
  DWORD major = 0, minor = 0, build = 0;
  info.osVersion = GetKernel32Version(major, minor, build) ? vt::Format(L"%d.%d.%d", major, minor, build) : L"";
  info.architecture = L"x64";
  info.deviceId = ReadDeviceId();
  info.deviceModel = GetBiosProductName();
  info.deviceManufacturer = GetBiosManufacturer();
  info.setupId = ReadInstallId();
  info.launchId = ReadLaunchId();
  info.processId = vt::Format(L"%lu", GetCurrentProcessId());
  info.programName = GetModuleFileNamePart();
  // A null module handle names the running program, so this reads its own file version.
  info.programVersion = GetFileVersionTextOf(ModuleFilePath(nullptr).c_str());
  wchar_t country[kCountryCodeCapacity] = {};
  info.countryCode =
      GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, kCountryCodeCapacity) ? country : L"";
  GetTimeZoneText(info);
}

bool GetKernel32Version(DWORD& major, DWORD& minor, DWORD& build) {
  VersionInfo info;
  // Reads the version of the loaded kernel32.dll file; the fourth version number is not returned.
  if (!info.Load(ModuleFilePath(GetModuleHandleW(L"kernel32.dll")).c_str())) return false;
  DWORD numbers[4] = {};
  if (!info.GetFileVersionNumbers(numbers)) return false;
  major = numbers[0];
  minor = numbers[1];
  build = numbers[2];
  return true;
}

std::wstring GetBiosManufacturer() {
  return ReadBiosValue(L"SystemManufacturer");
}

std::wstring GetBiosProductName() {
  return ReadBiosValue(L"SystemProductName");
}

void GetTimeZoneText(SystemInfo& info) {
  DYNAMIC_TIME_ZONE_INFORMATION zone = {};
  if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) {
    info.timeZone.clear();
    return;
  }
  info.timeZone = FormatTimeZoneText(zone.TimeZoneKeyName, zone.Bias);
}

std::wstring FormatTimeZoneText(const wchar_t* keyName, LONG biasMinutes) {
  // Division truncates toward zero. A bias of -540 gives 9 and "GMT+9:00". A bias of 330 gives -5
  // and "GMT-5:00", losing the half hour. A bias of 0 gives "GMT+0:00".
  const int hours = static_cast<int>(-biasMinutes / 60);
  return vt::Format(L"%s (GMT%s%d:00)", keyName ? keyName : L"", hours >= 0 ? L"+" : L"", hours);
}
