// The facts that describe this machine and program in log records and crash reports. One per
// process, empty until the program's start-up calls SystemInfo::Collect.
//
//   SystemInfo::Collect(SystemInfo::GetInstance());
//   const std::wstring& model = SystemInfo::GetInstance().deviceModel;
#pragma once

#include <windows.h>

#include <string>

struct SystemInfo {
  std::wstring osVersion;           // "%d.%d.%d" of kernel32.dll's file version
  std::wstring architecture;        // "x64"
  std::wstring deviceId;            // registry dvid
  std::wstring deviceModel;         // BIOS SystemProductName
  std::wstring deviceManufacturer;  // BIOS SystemManufacturer
  std::wstring setupId;             // registry InstallId
  std::wstring launchId;            // registry LaunchId
  std::wstring processId;           // "%lu"
  std::wstring programName;         // file name of the running program
  std::wstring programVersion;      // "%d.%d.%d.%d" file version of the running program
  std::wstring countryCode;         // ISO 3166 name of the user's default locale
  std::wstring timeZone;            // "%s (GMT%s%d:00)"

  static SystemInfo& GetInstance();
  // Fills every member; a member whose source fails is empty.
  static void Collect(SystemInfo& info);
};

bool GetKernel32Version(DWORD& major, DWORD& minor, DWORD& build);
std::wstring GetBiosManufacturer();
std::wstring GetBiosProductName();
void GetTimeZoneText(SystemInfo& info);
// "<key name> (GMT+9:00)": whole hours of -bias/60, truncated toward zero; no daylight bias.
std::wstring FormatTimeZoneText(const wchar_t* keyName, LONG biasMinutes);
