/*
 * Keeps three identifiers in the product key: a device id hashed from the system disk's serial and
 * product name, an install id, and a launch id. Device and install ids are written only when
 * missing, while InitDeviceIdentity renews the launch id on each call. GetSystemDiskSerial queries
 * the storage descriptor of the volume holding the Windows folder. MakeDeviceId hashes
 * zarn-<serial>-<product> with SHA-256, using a GUID or tick-count id when no serial is known.
 * LogStoredDeviceIdentity only reads and logs.
 */
#include "common/ZarnIdentity.h"

#include <winioctl.h>

#include <vector>

#include "common/ZarnLogFields.h"
#include "common/ZarnProductKey.h"
#include "common/ZarnSmallServices.h"
#include "common/ZarnTrace.h"
#include "core/UniqueHandle.h"
#include "core/VtString.h"

namespace {

std::wstring AnsiToWide(const char* text) {
  if (!text || !*text) return {};
  // The size includes the terminator, so 1 or less means an empty text.
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
  result.resize(static_cast<size_t>(size) - 1);
  return result;
}

// The descriptor's text at `offset` (0 means none), bounded by the descriptor's size.
const char* DescriptorText(const std::vector<BYTE>& descriptor, DWORD offset) {
  if (offset == 0 || offset >= descriptor.size()) return nullptr;
  const char* text = reinterpret_cast<const char*>(descriptor.data() + offset);
  // A text with no terminator before the end is refused: with 100 bytes and offset 90, ten
  // non-zero bytes make strnlen return 10, the remaining length.
  if (strnlen(text, descriptor.size() - offset) == descriptor.size() - offset) return nullptr;
  return text;
}

std::wstring TickCountId() {
  return vt::Format(L"unknown-%lu", GetTickCount());
}

// A new GUID text, or "unknown-<ticks>" with the given warning.
std::wstring NewIdOrTickCount(const wchar_t* generatedMessage, const wchar_t* fallbackMessage) {
  std::wstring id;
  if (NewGuidString(id)) {
    WriteLogLine(kLogInfo, kLogToFile, generatedMessage, id.c_str());
    return id;
  }
  WriteLogLine(kLogWarning, kLogToFile, fallbackMessage);
  return TickCountId();
}

// Stores a value and logs the outcome; false after a failure.
bool StoreId(const wchar_t* name, const std::wstring& value, const wchar_t* setMessage, const wchar_t* failMessage) {
  const LSTATUS status = WriteProductString(name, value);
  if (status != ERROR_SUCCESS) {
    WriteLogLine(kLogError, kLogToFile, failMessage, value.c_str(), static_cast<unsigned long>(status));
    return false;
  }
  WriteLogLine(kLogInfo, kLogToFile, setMessage, value.c_str());
  return true;
}

std::wstring ReadId(const wchar_t* name) {
  std::wstring value;
  // Any read failure, a missing value included, yields an empty string, which callers treat as not
  // set.
  return ReadProductString(name, &value) == ERROR_SUCCESS ? value : std::wstring();
}

}  // namespace

bool GetSystemDiskSerial(std::wstring& serial, std::wstring& productId) {
  serial.clear();
  wchar_t windows[MAX_PATH] = {};
  // Only the drive letter of the Windows folder is used: a folder on C: opens \\.\C:.
  if (ExpandEnvironmentStringsW(L"%windir%", windows, MAX_PATH) == 0 || !windows[0]) return false;
  wchar_t volume[16] = {};
  VtFormat(volume, 16, L"\\\\.\\%c:", windows[0]);
  // Opened with no read or write access; only the property query is sent through it.
  vt::unique_file disk(CreateFileW(volume, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!disk) return false;

  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  STORAGE_DESCRIPTOR_HEADER header = {};
  DWORD returned = 0;
  // The first query reads just the header to learn the descriptor's full size. That size must
  // cover at least the fixed descriptor before the second query fetches it all.
  if (!DeviceIoControl(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &header, sizeof(header),
                       &returned, nullptr) ||
      header.Size < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return false;
  }
  std::vector<BYTE> descriptor(header.Size);
  if (!DeviceIoControl(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), descriptor.data(),
                       header.Size, &returned, nullptr)) {
    return false;
  }
  const auto* device = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(descriptor.data());

  if (const char* product = DescriptorText(descriptor, device->ProductIdOffset)) {
    productId = AnsiToWide(product);
    // A product name starting with Virtual HD, in any case, fails the call with the serial empty,
    // so the device id comes from a random source.
    if (_wcsnicmp(productId.c_str(), L"Virtual HD", 10) == 0) return false;
  }
  const char* serialText = DescriptorText(descriptor, device->SerialNumberOffset);
  if (!serialText) return false;
  std::wstring value = AnsiToWide(serialText);
  // Trailing blanks are cut. An all-blank serial gives npos, and npos + 1 is 0, so the serial ends
  // empty while the call still returns true.
  value.erase(value.find_last_not_of(L" \t\r\n") + 1);
  serial = std::move(value);
  return true;
}

std::wstring MakeDeviceId(const std::wstring& serial, const std::wstring& productId) {
  std::wstring source = serial;
  // An empty serial, from a failed query, a virtual disk or all blanks, is replaced by a GUID or
  // else a tick-count id, so such a device id differs each time it is made.
  if (source.empty()) {
    SendLogText(LogFieldRecord::GetInstance(), kLogWarning, L"Failed to get harddisk serial. Generate a random serial number.");
    if (!NewGuidString(source)) {
      source = TickCountId();
      SendLogText(LogFieldRecord::GetInstance(), kLogWarning,
                  L"Failed to get guid for hdd serial. Generate a tickcount number. = %s", source.c_str());
    }
  }
  const std::wstring text = vt::Format(L"zarn-%s-%s", source.c_str(), productId.c_str());
  std::wstring deviceId;
  // A failed hash gives an empty id, which InitDeviceIdentity logs as a failure and then stops.
  if (ComputeSha256Hex(text.c_str(), deviceId) != 0) return {};
  SendLogText(LogFieldRecord::GetInstance(), kLogInfo, L"A deviceid is generated: %s", deviceId.c_str());
  return deviceId;
}

std::wstring ReadDeviceId() {
  return ReadId(L"dvid");
}

std::wstring ReadInstallId() {
  return ReadId(L"InstallId");
}

std::wstring ReadLaunchId() {
  return ReadId(L"LaunchId");
}

void InitDeviceIdentity() {
  std::wstring deviceId = ReadDeviceId();
  std::wstring installId = ReadInstallId();

  // The disk is queried only when no device id is stored; its boolean result is ignored because
  // MakeDeviceId copes with an empty serial.
  if (deviceId.empty()) {
    std::wstring serial;
    std::wstring productId;
    GetSystemDiskSerial(serial, productId);
    deviceId = MakeDeviceId(serial, productId);
    if (deviceId.empty()) {
      WriteLogLine(kLogError, kLogToFile, L"Failed to set DeviceId: %s error=%lu", L"", static_cast<unsigned long>(E_FAIL));
      return;
    }
    // A failed store stops before the install and launch ids are made.
    if (!StoreId(L"dvid", deviceId, L"DeviceId is set: %s", L"Failed to set DeviceId: %s error=%lu")) return;
  }
  if (installId.empty()) {
    installId = NewIdOrTickCount(L"An installid is generated: %s",
                                 L"Failed to get guid for install id. Generate a tickcount number.");
    if (!StoreId(L"InstallId", installId, L"InstallId is set: %s", L"Failed to set InstallId: %s error=%lu")) return;
  }
  const std::wstring launchId = NewIdOrTickCount(L"A launchid is generated: %s",
                                                 L"Failed to get guid for launch id. Generate a tickcount number.");
  // A failed launch-id store is only logged, so the summary lines still follow.
  StoreId(L"LaunchId", launchId, L"LaunchId is set: %s", L"Failed to set LaunchId: %s error=%lu");

  WriteLogLine(kLogInfo, kLogToFile, L"DeviceId: %s", deviceId.c_str());
  WriteLogLine(kLogInfo, kLogToFile, L"InstallId: %s", installId.c_str());
  // Read back from the key, so after a failed store this shows the older value or nothing.
  WriteLogLine(kLogInfo, kLogToFile, L"LaunchId: %s", ReadLaunchId().c_str());
}

bool LogStoredDeviceIdentity() {
  const std::wstring deviceId = ReadDeviceId();
  const std::wstring installId = ReadInstallId();
  // Only the device and install ids are required; the launch id is logged even when empty.
  if (deviceId.empty()) {
    SendLogText(LogFieldRecord::GetInstance(), kLogError, L"DeviceId is not set.");
    return false;
  }
  if (installId.empty()) {
    SendLogText(LogFieldRecord::GetInstance(), kLogError, L"InstallId is not set.");
    return false;
  }
  WriteLogLine(kLogInfo, kLogToFile, L"DeviceId: %s", deviceId.c_str());
  WriteLogLine(kLogInfo, kLogToFile, L"InstallId: %s", installId.c_str());
  WriteLogLine(kLogInfo, kLogToFile, L"LaunchId: %s", ReadLaunchId().c_str());
  return true;
}
