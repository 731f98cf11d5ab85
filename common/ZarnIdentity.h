// Device and install identity kept under the product key: the device id `dvid` (SHA-256 of the
// system disk's serial, or of a random GUID where the disk has none), the installation id
// `InstallId` and the id of the current service start `LaunchId`.
//
// The agent service creates them at each start; the other programs only read them.
//   InitDeviceIdentity();           // service start-up, before SystemInfo::Collect
//   std::wstring id = ReadDeviceId();
#pragma once

#include <windows.h>

#include <string>

// True when a usable serial was found; the product id is handed back whenever the disk names one.
// A virtual disk ("Virtual HD...") or a disk without serial gives false and an empty serial.
bool GetSystemDiskSerial(std::wstring& serial, std::wstring& productId);

// SHA-256 hex of "zarn-<serial>-<product id>"; an empty serial is replaced by a new GUID text
// (or "unknown-<tick count>" when no GUID can be made).
std::wstring MakeDeviceId(const std::wstring& serial, const std::wstring& productId);

// The stored values, or empty.
std::wstring ReadDeviceId();
std::wstring ReadInstallId();
std::wstring ReadLaunchId();

// Creates `dvid` and `InstallId` when missing or empty, and a new `LaunchId` every time.
void InitDeviceIdentity();

// The other programs' side: reads the identities the service made and logs them, or logs the one
// that is missing. True when both the device id and the installation id are there.
bool LogStoredDeviceIdentity();
