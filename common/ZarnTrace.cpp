/*
 * Holds the trace log's shared state: the current path, the module tag, the enabled flag and the
 * test clock. Each line is written by opening the current file, appending and closing it. Path and
 * tag live in a lazily built struct under separate locks, and flag and clock are atomics, so any
 * thread may log or switch paths. WriteLogLine formats a levelled message and passes it through
 * TraceWriteWide to TraceWrite, which stamps it with local time and thread id.
 */
#include "common/ZarnTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include "common/ZarnFileLogger.h"
#include "core/VtString.h"
#include "core/UniqueHandle.h"

namespace {

constexpr size_t kMaxLogPath = 260;
constexpr int kOpenAttempts = 8;
constexpr DWORD kOpenRetryDelayMs = 400;
constexpr size_t kTraceFormatCapacity = 4096;

// Process-wide state, built on first use so that static initializers of a program may log too.
struct TraceState {
  std::shared_mutex pathLock;  // guards logFilePath: the date switch rewrites it from any thread
  std::wstring logFilePath;
  std::mutex tagLock;
  std::wstring moduleTag = L"ZARNCore";
};

TraceState& State() {
  static TraceState state;
  return state;
}

std::atomic<bool> g_loggingEnabled{false};
std::atomic<LogClock> g_clock{nullptr};

std::wstring CutToPathLength(const std::wstring& path) {
  // A longer path is cut to its first 260 characters. Enabling and switching both use this rule,
  // so their paths compare alike.
  return path.size() > kMaxLogPath ? path.substr(0, kMaxLogPath) : path;
}

std::string LocalTimeText() {
  // Uses LogNow, so an injected test clock also fixes the stamp of every line.
  const __time64_t now = LogNow();
  tm local = {};
  if (_localtime64_s(&local, &now) != 0) return {};
  char text[128] = {};
  if (strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
  return text;
}

vt::unique_file OpenLogFileForAppend(const std::wstring& path) {
  for (int attempt = 1;; ++attempt) {
    vt::unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a sharing violation is retried, for up to eight attempts 400 ms apart, which is about
    // 2.8 seconds at most. The last handle is returned whether or not it is valid.
    if (file || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kOpenAttempts) return file;
    Sleep(kOpenRetryDelayMs);
  }
}

}  // namespace

void SetLogModuleTag(const wchar_t* tag) {
  TraceState& state = State();
  std::lock_guard lock(state.tagLock);
  state.moduleTag = tag ? tag : L"";
}

std::wstring GetLogModuleTag() {
  TraceState& state = State();
  std::lock_guard lock(state.tagLock);
  return state.moduleTag;
}

void EnableTraceLogging(const std::wstring& logFilePath) {
  {
    TraceState& state = State();
    std::unique_lock lock(state.pathLock);
    // The path is stored before the flag is raised, so a thread that sees logging enabled already
    // finds the path in place.
    state.logFilePath = CutToPathLength(logFilePath);
  }
  g_loggingEnabled = true;
}

bool IsTraceLoggingEnabled() {
  return g_loggingEnabled;
}

std::wstring GetCurrentLogFilePath() {
  TraceState& state = State();
  std::shared_lock lock(state.pathLock);
  return state.logFilePath;
}

LogPathSwitch SwitchCurrentLogFilePath(const std::wstring& path) {
  TraceState& state = State();
  std::unique_lock lock(state.pathLock);
  // This is checked before any comparison: while no path is set, nothing is switched.
  if (state.logFilePath.empty()) return LogPathSwitch::kNoCurrentFile;
  const std::wstring next = CutToPathLength(path);
  if (_wcsicmp(next.c_str(), state.logFilePath.c_str()) == 0) return LogPathSwitch::kUnchanged;
  state.logFilePath = next;
  return LogPathSwitch::kSwitched;
}

void TraceWrite(const char* text) {
  if (!g_loggingEnabled) return;
  // The path is copied under the shared lock, and the file is written without holding that lock,
  // so a switch at the same moment affects only later lines.
  const std::wstring path = GetCurrentLogFilePath();
  if (path.empty()) return;

  char threadId[16] = {};
  snprintf(threadId, sizeof(threadId), "%lx", GetCurrentThreadId());
  // Each line is the local time, the thread id in hex in parentheses, a tab, the text and CRLF. A
  // null text leaves only the stamp.
  const std::string line = LocalTimeText() + "(0x" + threadId + ")\t" + (text ? text : "") + "\r\n";

  vt::unique_file file = OpenLogFileForAppend(path);
  if (!file) return;  // a log failure never reaches the caller
  // Moves to the end for every line, because the file is not opened in append mode and other
  // writers may have grown it.
  SetFilePointer(file.get(), 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void TraceWriteWide(const wchar_t* text) {
  if (!g_loggingEnabled) return;
  TraceWrite(vt::ToUtf8(text).c_str());
}

void TraceFormat(const wchar_t* format, ...) {
  // Checked here as well, so a disabled log skips the formatting and the conversion.
  if (!g_loggingEnabled) return;
  wchar_t buffer[kTraceFormatCapacity];
  va_list args;
  va_start(args, format);
  VtFormatV(buffer, kTraceFormatCapacity, format, args);
  va_end(args);
  TraceWrite(vt::ToUtf8(buffer).c_str());
}

const wchar_t* GetLogLevelName(unsigned long level) {
  switch (level) {
    case kLogDebug: return L"DEBUG";
    case kLogInfo: return L"INFO";
    case kLogWarning: return L"WARN";
    case kLogError: return L"ERROR";
    default: return L"UNKNOWN";
  }
}

void WriteLogLine(unsigned long level, unsigned long flags, const wchar_t* format, ...) {
  // Without kLogToFile nothing is formatted or written, whatever the level.
  if ((flags & kLogToFile) == 0) return;
  va_list args;
  va_start(args, format);
  const std::wstring message = vt::FormatV(format, args);
  va_end(args);
  const std::wstring line = vt::Format(L"[%s] [tid=%lu] [%s] %s", GetLogModuleTag().c_str(), GetCurrentThreadId(),
                                       GetLogLevelName(level), message.c_str());
  // The line reaches the file only when UpdateLogFilePath reports true for the file logger.
  if (UpdateLogFilePath(FileLogger::GetInstance())) TraceWriteWide(line.c_str());
}

void SetLogClockForTesting(LogClock clock) {
  g_clock = clock;
}

__time64_t LogNow() {
  const LogClock clock = g_clock;
  // A null clock, which is the default, falls back to the system time.
  return clock ? clock() : _time64(nullptr);
}
