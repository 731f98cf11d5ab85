/*
 * Builds the library's folder tree under the temporary folder one level at a time, each getter
 * creating what is missing and passing an empty path on failure. Small file readers and writers,
 * the device id, UUID texts and the operating-system name sit on top of that tree. The library's
 * own log is appended there only while an atomic switch is on.
 */
#include "logger/SdkFiles.h"

#include <windows.h>
#include <lm.h>
#include <objbase.h>
#include <rpc.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/UniqueHandle.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

namespace {

// Read by WriteSdkLog on any thread; atomic so SetSdkLogEnabled can flip it without a lock.
std::atomic<bool> g_sdkLogEnabled{false};

// CreateDirectoryW makes only the last component, so the parent must already exist; an empty path
// gives an empty result.
std::wstring EnsureFolder(const std::wstring& path) {
  if (path.empty()) return {};
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return path;
  return {};
}

// An empty parent, meaning an earlier level failed, makes every deeper folder empty too.
std::wstring SubFolder(const std::wstring& parent, const std::wstring& name) {
  if (parent.empty()) return {};
  return EnsureFolder(parent + L"\\" + name);
}

std::string UuidText(UUID uuid) {
  RPC_CSTR text = nullptr;
  // UuidToStringA allocates the text, so it is copied out and then released with RpcStringFreeA.
  if (UuidToStringA(&uuid, &text) != RPC_S_OK || !text) return {};
  std::string result(reinterpret_cast<const char*>(text));
  RpcStringFreeA(&text);
  return result;
}

struct VersionPair {
  int major = 0;
  int minor = 0;
};

// The first successful answer of NetWkstaGetInfo is kept for the life of the process.
VersionPair WorkstationVersion() {
  // A failed query is not cached, so the next call asks again; until one succeeds the pair stays
  // 0.0, which OsProductName names "Windows(unknown)".
  static std::mutex lock;
  static bool known = false;
  static VersionPair cached;
  std::lock_guard guard(lock);
  if (!known) {
    WKSTA_INFO_100* info = nullptr;
    if (NetWkstaGetInfo(nullptr, 100, reinterpret_cast<LPBYTE*>(&info)) == NERR_Success && info) {
      cached = {static_cast<int>(info->wki100_ver_major), static_cast<int>(info->wki100_ver_minor)};
      known = true;
    }
    if (info) NetApiBufferFree(info);
  }
  return cached;
}

bool IsServer() {
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  version.wProductType = VER_NT_WORKSTATION;
  ULONGLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  // Any product type other than workstation, such as a server or domain controller, fails the
  // equality test and counts as a server.
  return !VerifyVersionInfoW(&version, VER_PRODUCT_TYPE, mask);
}

// Build number of kernel32's product version (the low part's high word), 0 when unknown.
DWORD KernelBuild() {
  wchar_t path[MAX_PATH] = {};
  GetSystemDirectoryW(path, MAX_PATH);
  std::wstring file = std::wstring(path) + L"\\kernel32.dll";
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return 0;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return 0;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) return 0;
  return HIWORD(fixed->dwProductVersionLS);
}

const char* OsProductName(int major, int minor, bool server) {
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) return "Windows XP";
  if (major == 5 && minor == 2) return GetSystemMetrics(SM_SERVERR2) ? "Windows Server 2003 R2" : "Windows Server 2003";
  if (major == 6 && minor == 0) return server ? "Windows Server 2008" : "Windows Vista";
  if (major == 6 && minor == 1) return server ? "Windows Server 2008 R2" : "Windows 7";
  if (major == 6 && minor == 2) return server ? "Windows Server 2012" : "Windows 8";
  if (major == 6 && minor == 3) return server ? "Windows Server 2012 R2" : "Windows 8.1";
  // Major version 10 covers both desktop names, split by kernel32's build number: 22000 or above
  // is Windows 11. A server at major 10 is always named "Windows Server 2016".
  if (major == 10) return server ? "Windows Server 2016" : (KernelBuild() >= 22000 ? "Windows 11" : "Windows 10");
  return "Windows(unknown)";
}

}  // namespace

std::string LocalTimeStamp() {
  wchar_t text[128] = {};
  time_t now = time(nullptr);
  tm local{};
  localtime_s(&local, &now);
  // Formatted as wide text, then narrowed through the ANSI code page.
  wcsftime(text, 128, L"[%Y-%m-%d %H:%M:%S]", &local);
  return WideToNarrow(text);
}

std::wstring SdkRoot() {
  wchar_t temp[261] = {};
  DWORD length = GetTempPathW(261, temp);
  // A zero length is a failure, and 261 or more means the path did not fit. The returned path ends
  // with a backslash, so "Ravelog" is appended directly.
  if (length == 0 || length >= 261) return {};
  return EnsureFolder(std::wstring(temp) + L"Ravelog");
}

std::wstring ProjectFolder(const std::string& projectKey) {
  std::wstring root = SdkRoot();
  if (root.empty()) return {};
  // With an empty key the root itself is the project folder.
  if (projectKey.empty()) return root;
  return SubFolder(root, AnsiToWide(projectKey));
}

std::wstring DumpFolder(const std::string& projectKey) { return SubFolder(ProjectFolder(projectKey), L"dmpfile"); }
std::wstring FailedLogsFolder(const std::string& projectKey) { return SubFolder(ProjectFolder(projectKey), L"failedlogs"); }

bool WriteTextFile(const std::wstring& path, const std::string& text) {
  if (path.empty() || text.empty()) return false;
  FILE* file = nullptr;
  // Mode "w" truncates an existing file.
  if (_wfopen_s(&file, path.c_str(), L"w") != 0 || !file) return false;
  fprintf(file, "%s", text.c_str());
  fclose(file);
  return true;
}

std::string ReadWholeFile(const std::wstring& path) {
  vt::unique_file file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  DWORD size = GetFileSize(file.get(), nullptr);
  if (size == 0 || size == INVALID_FILE_SIZE) return {};
  std::string content(size, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), content.data(), size, &read, nullptr)) return {};
  // Trimmed to the bytes actually read when ReadFile returns fewer than the file size.
  content.resize(read);
  return content;
}

std::string ReadFirstLine(const std::wstring& path) {
  FILE* file = nullptr;
  if (_wfopen_s(&file, path.c_str(), L"r") != 0 || !file) return {};
  char line[256] = {};
  // An empty file or a read error gives an empty line.
  if (!fgets(line, 256, file)) line[0] = '\0';
  fclose(file);
  return line;
}

bool WriteSettingsFile(const std::string& projectKey, const std::string& text) {
  std::wstring folder = ProjectFolder(projectKey);
  return !folder.empty() && WriteTextFile(folder + L"\\settings.db", text);
}

bool WriteAppVersionFile(const std::string& projectKey, const std::string& text) {
  std::wstring folder = ProjectFolder(projectKey);
  return !folder.empty() && WriteTextFile(folder + L"\\appversion.db", text);
}

void WriteCrashMessageFile(const std::string& projectKey, const std::string& ansiText) {
  std::wstring folder = ProjectFolder(projectKey);
  if (folder.empty()) return;
  wchar_t path[MAX_PATH] = {};
  if (!PathCombineW(path, folder.c_str(), L"crashlogmessage.dat")) return;
  if (ansiText.empty()) {
    DeleteFileW(path);
    return;
  }
  WriteTextFile(path, AnsiToUtf8(ansiText));
}

// Tries UuidCreate, then CoCreateGuid, then a hex name built from the process id, the low 16 bits
// of the thread id and of a counter, and the 64-bit system file time.
std::string MakeUuidText() {
  UUID uuid{};
  if (UuidCreate(&uuid) == RPC_S_OK) {
    std::string text = UuidText(uuid);
    if (!text.empty()) return text;
  }
  GUID guid{};
  if (SUCCEEDED(CoCreateGuid(&guid))) {
    std::string text = UuidText(guid);
    if (!text.empty()) return text;
  }
  // Neither generator answered: a name unique enough for a batch file.
  static std::atomic<unsigned> counter{0};
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return FormatText("%08lx-%04lx-%04x-%08lx%08lx", GetCurrentProcessId(), GetCurrentThreadId() & 0xFFFF,
                    counter.fetch_add(1) & 0xFFFF, now.dwHighDateTime, now.dwLowDateTime);
}

std::string GetDeviceId() {
  // One id per user: threads of this process create it one at a time, and CREATE_NEW keeps a
  // second process from replacing an id that another one has just written.
  static std::mutex lock;
  std::lock_guard guard(lock);
  std::wstring root = SdkRoot();
  if (root.empty()) return {};
  wchar_t path[MAX_PATH] = {};
  if (!PathCombineW(path, root.c_str(), L"deviceId.db")) return {};
  // The file holds the id with no line end, so its first line is the id itself.
  if (PathFileExistsW(path)) return ReadFirstLine(path);
  std::string id = MakeUuidText();
  vt::unique_file file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  // If another process created the file after the existence check, its id is read back. Any other
  // failure returns the new id unstored, so a later call makes a different one.
  if (!file) return GetLastError() == ERROR_FILE_EXISTS ? ReadFirstLine(path) : id;
  DWORD written = 0;
  WriteFile(file.get(), id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
  return id;
}

std::string OsName() {
  VersionPair version = WorkstationVersion();
  // For example, a pair of 6.1 on a workstation gives "Windows 7(6.1)".
  return FormatText("%s(%d.%d)", OsProductName(version.major, version.minor, IsServer()), version.major,
                    version.minor);
}

std::string WideToNarrow(const std::wstring& text) {
  if (text.empty()) return {};
  // Length -1 makes the count include the terminator, which the result drops by taking written - 1
  // characters.
  int needed = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(needed));
  int written = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(written - 1));
}

std::string FormatText(const char* format, ...) {
  char buffer[2048] = {};
  va_list args;
  va_start(args, format);
  // Results longer than 2047 characters are cut off rather than failing.
  vsnprintf_s(buffer, sizeof(buffer), _TRUNCATE, format, args);
  va_end(args);
  return buffer;
}

bool ReadSdkLogSwitch(const wchar_t* subKey) {
  // At most 5 bytes into a zeroed 10-byte buffer: a DWORD 1 reads as the wide text "\x0001",
  // a string holding the digit one does not.
  BYTE buffer[10] = {};
  DWORD size = 5;
  // The return code is ignored; a missing key or value leaves the buffer zeroed, which reads as
  // off.
  SHGetValueW(HKEY_CURRENT_USER, subKey, L"EnableLogging", nullptr, buffer, &size);
  const wchar_t* text = reinterpret_cast<const wchar_t*>(buffer);
  return text[0] == 1 && text[1] == 0;
}

void SetSdkLogEnabled(bool enabled) { g_sdkLogEnabled = enabled; }
bool IsSdkLogEnabled() { return g_sdkLogEnabled; }

void WriteSdkLog(const std::string& text) {
  if (!g_sdkLogEnabled) return;
  std::wstring root = SdkRoot();
  std::wstring folder = SubFolder(root, L"log");
  std::wstring path = L"queltcloud-windows-sdk.log";
  if (!folder.empty()) {
    wchar_t combined[MAX_PATH] = {};
    // If the log folder cannot be made, the bare file name is used, relative to the current
    // directory.
    if (PathCombineW(combined, folder.c_str(), L"queltcloud-windows-sdk.log")) path = combined;
  }
  FILE* file = nullptr;
  // The path is narrowed through the ANSI code page for fopen_s; mode "a+" appends each line.
  if (fopen_s(&file, WideToNarrow(path).c_str(), "a+") != 0 || !file) return;
  // The file is UTF-8; texts in the ANSI code page are converted first.
  std::string line = LocalTimeStamp() + " " + (IsValidUtf8(text) ? text : AnsiToUtf8(text)) + "\n";
  fprintf(file, "%s", line.c_str());
  fclose(file);
}

}  // namespace plovra::logger
