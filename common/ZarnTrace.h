// The process-wide trace writer of the daily text log: appends one time-stamped UTF-8 line per
// call to the current log file, opened and closed for every line so that threads and processes
// writing the same file take turns. Levelled lines ("[tag] [tid=..] [LEVEL] message") are built
// by WriteLogLine; the file logger (ZarnFileLogger.h) owns the dated file names.
//
// Nothing is written before the start sequence has enabled logging.
//
//   SetLogModuleTag(L"ZARNSVC");
//   WriteLogLine(kLogInfo, kLogToFile, L"Tunnel %s started", id.c_str());
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

enum : unsigned long { kLogDebug = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };
// The flag WriteLogLine needs to write at all; lines already written with TraceFormat pass 0.
inline constexpr unsigned long kLogToFile = 2;

void SetLogModuleTag(const wchar_t* tag);
std::wstring GetLogModuleTag();

// The current log file path (at most 260 characters) and the enabled flag. Enabling sets both.
void EnableTraceLogging(const std::wstring& logFilePath);
bool IsTraceLoggingEnabled();
std::wstring GetCurrentLogFilePath();

enum class LogPathSwitch { kNoCurrentFile, kUnchanged, kSwitched };
// Replaces the current path by `path` when they differ (case-insensitive), as one step under the
// path's lock, so that of several threads crossing midnight exactly one reports kSwitched.
LogPathSwitch SwitchCurrentLogFilePath(const std::wstring& path);

void TraceWrite(const char* text);
void TraceWriteWide(const wchar_t* text);
// Formats into 4,096 characters; a longer text is cut.
void TraceFormat(const wchar_t* format, ...);

const wchar_t* GetLogLevelName(unsigned long level);
// Writes the levelled line only when flags has kLogToFile set and the log file is ready.
void WriteLogLine(unsigned long level, unsigned long flags, const wchar_t* format, ...);

// The clock of the log (local time of lines and file dates); tests inject a fixed time.
using LogClock = __time64_t (*)();
void SetLogClockForTesting(LogClock clock);
__time64_t LogNow();
