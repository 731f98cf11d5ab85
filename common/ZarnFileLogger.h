// The file logger of the daily text log: names the folder and the dated file
// ("<LocalAppData>\Orlith\<public|gov>\logs\<prefix>_YYYYMMDD.log"), switches to a new file with
// the first line after local midnight and keeps only the three newest files of its prefix.
//
// Program start-up:
//   SetLogModuleTag(L"ZARNSVC");
//   StartFileLogging(L"ZARNSVC", cloudMode);   // reads EnableLogging, creates the folder
#pragma once

#include <windows.h>

#include <string>

struct FileLogger {
  std::wstring prefix;
  std::wstring directory;
  DWORD cloudMode = 0;  // 1: government cloud, anything else: public cloud
  DWORD reserved = 0;

  // The process-wide logger, created on first use.
  static FileLogger& GetInstance();
};

// "<directory>\<prefix>_YYYYMMDD.log" for today's local date.
std::wstring MakeLogFilePath(const std::wstring& directory, const std::wstring& prefix);

// "<LocalAppData>\Orlith\gov\logs" for cloud mode 1, else "...\public\logs".
std::wstring GetLogDirectoryFor(DWORD cloudMode);

// Creates the folder when missing and stores it in the logger: 1 on success, 0 on failure.
int CreateLogDirectory(FileLogger& logger, DWORD cloudMode);

// The date switch: 1 when a line may be written (the current file is today's afterwards).
int UpdateLogFilePath(FileLogger& logger);

// Deletes every "<prefix>_*.log" of the folder but the three greatest names.
void DeleteOldLogFiles(FileLogger& logger);

// The whole start sequence of a program: EnableLogging from the product key (created as 1 when
// missing), prefix and cloud mode, folder, then StartLoggingToDirectory. False leaves logging off.
bool StartFileLogging(const wchar_t* prefix, DWORD cloudMode);

// The last steps of the start sequence, for a logger whose prefix and directory are set:
// enables logging on today's file, writes "Logging is started" and cleans up old files.
void StartLoggingToDirectory(FileLogger& logger);
