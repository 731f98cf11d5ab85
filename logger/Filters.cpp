/*
 * Decides per record whether the collector's settings drop it. Each filter reads the record's
 * logType, logLevel and body through FieldText, where a missing field counts as empty text, and
 * compares them with the shared settings object. BuildFilterChain fills a name-keyed map with six
 * filters, and ChainDrops asks them in name order and stops at the first that drops.
 */
#include "logger/Filters.h"

#include <windows.h>

#include <algorithm>

#include "logger/SdkFiles.h"

namespace plovra::logger {

namespace {
std::string FieldText(const LogRecord& record, const char* name) {
  auto it = record.find(name);
  return it == record.end() ? std::string() : WideToNarrow(it->second);
}
}  // namespace

int64_t SystemTimeMs() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // FILETIME counts 100-nanosecond ticks since 1601; subtracting the 1601-to-1970 offset and
  // dividing by 10000 gives milliseconds since 1970.
  return static_cast<int64_t>((ticks.QuadPart - 116444736000000000ULL) / 10000);
}

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool PlovraLoggerCrashFilter::ShouldDrop(const LogRecord& record) {
  return !settings_.crashEnable && FieldText(record, "logType") == "CRASH";
}

bool PlovraLoggerNormalFilter::ShouldDrop(const LogRecord& record) {
  return !settings_.logEnable && FieldText(record, "logType") == "NORMAL";
}

bool PlovraLoggerSessionFilter::ShouldDrop(const LogRecord& record) {
  return !settings_.sessionEnable && FieldText(record, "logType") == "SESSION";
}

bool PlovraLoggerLogLevelFilter::ShouldDrop(const LogRecord& record) {
  // Levels below the threshold are dropped; a missing logLevel reaches LevelFromName as empty
  // text.
  return settings_.logLevelFilterEnable &&
         LevelFromName(FieldText(record, "logLevel")) < settings_.logLevelThreshold;
}

bool PlovraLoggerLogTypeFilter::ShouldDrop(const LogRecord& record) {
  if (!settings_.logTypeFilterEnable) return false;
  const std::string type = FieldText(record, "logType");
  const auto types = settings_.GetLogTypes();
  // The type list names the types to drop, not the types to keep.
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool PlovraLoggerDuplicateFilter::ShouldDrop(const LogRecord& record) {
  if (!settings_.duplicateFilterEnable) return false;
  // The key is type, level number and body run together, e.g. NORMAL, level 2 and body x give
  // NORMAL2x; only its 64-bit hash is kept.
  const std::string key = FieldText(record, "logType") +
                          std::to_string(LevelFromName(FieldText(record, "logLevel"))) + FieldText(record, "body");
  const uint64_t hash = Fnv1a64(key);
  std::lock_guard guard(lock_);
  // The window follows the settings on every call, e.g. 5 expiry seconds give 5000 ms, and an
  // entry stored at 1000 is removed once now reaches 6001.
  windowMs_ = settings_.duplicateExpiredSeconds * 1000;
  const int64_t now = clock_();
  history_.remove_if([&](const Entry& entry) { return entry.time < now - static_cast<int64_t>(windowMs_); });
  const int64_t time = clock_();
  if (std::any_of(history_.begin(), history_.end(), [&](const Entry& entry) { return entry.hash == hash; })) {
    return true;
  }
  // When full, the oldest entry makes room, so with capacity 2048 a repeat older than the last
  // 2048 distinct records passes again.
  if (history_.size() >= capacity_) history_.pop_front();
  history_.push_back({hash, time});
  return false;
}

void BuildFilterChain(FilterChain& chain, const SdkSettings& settings, ClockMs clock) {
  // Map order, not insertion order, decides the walk: CRASH_LOG_FILTER, LOG_DUPLICATE_FILTER,
  // LOG_LEVEL_FILTER, LOG_TYPE_FILTER, NORMAL_LOG_FILTER, SESSION_LOG_FILTER; the duplicate filter
  // therefore stores a record's hash even when a later filter drops it.
  chain.emplace("LOG_TYPE_FILTER", std::make_unique<PlovraLoggerLogTypeFilter>(settings));
  chain.emplace("LOG_LEVEL_FILTER", std::make_unique<PlovraLoggerLogLevelFilter>(settings));
  chain.emplace("LOG_DUPLICATE_FILTER", std::make_unique<PlovraLoggerDuplicateFilter>(settings, 2048, 2000, clock));
  chain.emplace("SESSION_LOG_FILTER", std::make_unique<PlovraLoggerSessionFilter>(settings));
  chain.emplace("NORMAL_LOG_FILTER", std::make_unique<PlovraLoggerNormalFilter>(settings));
  chain.emplace("CRASH_LOG_FILTER", std::make_unique<PlovraLoggerCrashFilter>(settings));
}

bool ChainDrops(FilterChain& chain, const LogRecord& record) {
  for (auto& [name, filter] : chain) {
    if (filter->ShouldDrop(record)) return true;
  }
  return false;
}

}  // namespace plovra::logger
