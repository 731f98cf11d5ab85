/*
 * Runs the dated daily log. StartFileLogging reads the enable flag, fills the process-wide
 * FileLogger with prefix, cloud mode and folder, then enables tracing on today's file and prunes
 * old ones. UpdateLogFilePath is the per-line date check: it builds today's name and asks
 * SwitchCurrentLogFilePath to move to it. After a switch it announces the new file and prunes
 * again. Pruning keeps the greatest names of the prefix, relying on YYYYMMDD names sorting like
 * time.
 */
#include "common/ZarnFileLogger.h"

#include <shlobj.h>

#include <mutex>
#include <set>

#include "common/ZarnFileSystem.h"
#include "common/ZarnProductKey.h"
#include "core/VtString.h"
#include "common/ZarnTrace.h"
#include "core/UniqueHandle.h"

namespace {

constexpr size_t kLogFilesKept = 3;

// One date switch at a time, from reading the clock to the end of the clean-up: a thread that read
// the clock before midnight cannot switch back to yesterday's file, and no line reaches the new
// day's file ahead of its announcement. Only TraceFormat writes while it is held (WriteLogLine
// here would deadlock).
std::mutex g_dateSwitchLock;

bool IsExistingDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring LocalAppDataFolder() {
  wchar_t* path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

// Step 1 of the start sequence: true when logging may be enabled.
bool ReadEnableLogging() {
  DWORD enabled = 0;
  const LSTATUS status = ReadProductDword(L"EnableLogging", &enabled);
  // A missing value is created as 1 and logging goes on even if that write fails; any other read
  // error turns logging off, and only an exact 1 turns it on.
  if (status == ERROR_FILE_NOT_FOUND) {
    const LSTATUS written = WriteProductDword(L"EnableLogging", 1);
    if (written == ERROR_SUCCESS) {
      WriteLogLine(kLogInfo, kLogToFile, L"LogEnabled is set: %lu", 1ul);
    } else {
      WriteLogLine(kLogError, kLogToFile, L"LogEnabled is set: %lu error=%lu", 1ul, static_cast<unsigned long>(written));
    }
    return true;
  }
  if (status != ERROR_SUCCESS) {
    WriteLogLine(kLogError, kLogToFile, L"Failed to read LogEnabled: %lu error=%lu", enabled,
                 static_cast<unsigned long>(status));
    return false;
  }
  WriteLogLine(kLogInfo, kLogToFile, L"LogEnabled is read: %lu", enabled);
  return enabled == 1;
}

}  // namespace

FileLogger& FileLogger::GetInstance() {
  static FileLogger instance;
  return instance;
}

std::wstring MakeLogFilePath(const std::wstring& directory, const std::wstring& prefix) {
  const __time64_t now = LogNow();
  tm local = {};
  _localtime64_s(&local, &now);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; month and day are zero-padded
  // so the names sort by date.
  return vt::Format(L"%s\\%s_%04d%02d%02d.log", directory.c_str(), prefix.c_str(), local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday);
}

std::wstring GetLogDirectoryFor(DWORD cloudMode) {
  const std::wstring base = LocalAppDataFolder();
  // A failed known-folder lookup gives an empty path, which CreateLogDirectory treats as failure.
  if (base.empty()) return {};
  return vt::Format(L"%s\\%s\\%s\\logs", base.c_str(), L"Orlith", cloudMode == 1 ? L"gov" : L"public");
}

int CreateLogDirectory(FileLogger& logger, DWORD cloudMode) {
  const std::wstring folder = GetLogDirectoryFor(cloudMode);
  if (folder.empty()) return 0;
  if (!IsExistingDirectory(folder) && CreateDirectoryTree(folder.c_str()) != 0) {
    const unsigned long error = GetLastError();
    TraceFormat(L"Failed to create log directory. %s error=%lu", folder.c_str(), error);
    return 0;
  }
  TraceFormat(L"Log directory is %s", folder.c_str());
  // directory is set only once the folder exists, so until then UpdateLogFilePath refuses lines.
  logger.directory = folder;
  return 1;
}

int UpdateLogFilePath(FileLogger& logger) {
  if (logger.directory.empty() || logger.prefix.empty()) return 0;
  std::lock_guard lock(g_dateSwitchLock);
  const std::wstring today = MakeLogFilePath(logger.directory, logger.prefix);
  // kSwitched happens once per new date, on the first line after midnight; kNoCurrentFile refuses
  // the line.
  switch (SwitchCurrentLogFilePath(today)) {
    case LogPathSwitch::kNoCurrentFile:
      return 0;
    case LogPathSwitch::kSwitched:
      // The announcement is the first line of the new file.
      TraceFormat(L"Log file is changed. %s", today.c_str());
      // Pruning follows the announcement, so its traces go to the new file.
      DeleteOldLogFiles(logger);
      break;
    case LogPathSwitch::kUnchanged:
      break;
  }
  return 1;
}

void DeleteOldLogFiles(FileLogger& logger) {
  if (logger.directory.empty() || !IsExistingDirectory(logger.directory)) {
    TraceFormat(L"Log directory is not exists. %s", logger.directory.c_str());
    return;
  }
  // Only this prefix is matched, so other programs' logs in the shared folder stay.
  const std::wstring pattern = vt::Format(L"%s\\%s_*.log", logger.directory.c_str(), logger.prefix.c_str());
  WIN32_FIND_DATAW entry = {};
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    TraceFormat(L"Failed to find log files. %s error=%lu", pattern.c_str(), GetLastError());
    return;
  }
  // Ordinal order of the names: with the date as YYYYMMDD the greatest names are the newest.
  std::set<std::wstring> names;
  {
    auto closeSearch = vt::scope_exit([search] { FindClose(search); });
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(entry.cFileName);
    } while (FindNextFileW(search, &entry));
  }

  size_t seen = 0;
  // Walks from the greatest name down: with five files, the three newest are skipped and the two
  // oldest are deleted.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (++seen <= kLogFilesKept) continue;
    const std::wstring path = vt::Format(L"%s\\%s", logger.directory.c_str(), it->c_str());
    DeleteFileW(path.c_str());
    TraceFormat(L"Delete old log file. %s", path.c_str());
  }
}

bool StartFileLogging(const wchar_t* prefix, DWORD cloudMode) {
  // When logging is off the singleton stays empty, so UpdateLogFilePath keeps refusing lines.
  if (!ReadEnableLogging()) return false;
  FileLogger& logger = FileLogger::GetInstance();
  // A null prefix becomes empty and fails the check below; cloud mode is stored either way.
  logger.prefix = prefix ? prefix : L"";
  logger.cloudMode = cloudMode;
  if (logger.prefix.empty()) {
    WriteLogLine(kLogError, kLogToFile, L"Failed to get log prefix.");
    return false;
  }
  if (!CreateLogDirectory(logger, cloudMode)) return false;
  StartLoggingToDirectory(logger);
  return true;
}

void StartLoggingToDirectory(FileLogger& logger) {
  const std::wstring path = MakeLogFilePath(logger.directory, logger.prefix);
  TraceFormat(L"Log file path is %s", path.c_str());
  // Tracing is enabled before the start line and the clean-up, so their traces can reach the new
  // file.
  EnableTraceLogging(path);
  TraceFormat(L"Logging is started");
  DeleteOldLogFiles(logger);
}
