// The filter chain that NORMAL and SESSION records pass before they are queued: the collector's
// settings can drop records by kind, by level, by type list, or because the same record was
// just seen. Filters read the settings at every call, so a settings download applies at once.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "logger/LogRecord.h"
#include "logger/SdkSettings.h"

namespace plovra::logger {

class IPlovraLoggerFilter {
 public:
  virtual ~IPlovraLoggerFilter() = default;
  // True when the record is to be dropped.
  virtual bool ShouldDrop(const LogRecord& record) = 0;
};

// Filters without state of their own; each reads its settings object at every call.
class SettingsFilter : public IPlovraLoggerFilter {
 public:
  explicit SettingsFilter(const SdkSettings& settings) : settings_(settings) {}

 protected:
  const SdkSettings& settings_;
};

class PlovraLoggerCrashFilter : public SettingsFilter {
 public:
  using SettingsFilter::SettingsFilter;
  bool ShouldDrop(const LogRecord& record) override;
};

class PlovraLoggerNormalFilter : public SettingsFilter {
 public:
  using SettingsFilter::SettingsFilter;
  bool ShouldDrop(const LogRecord& record) override;
};

class PlovraLoggerSessionFilter : public SettingsFilter {
 public:
  using SettingsFilter::SettingsFilter;
  bool ShouldDrop(const LogRecord& record) override;
};

class PlovraLoggerLogLevelFilter : public SettingsFilter {
 public:
  using SettingsFilter::SettingsFilter;
  bool ShouldDrop(const LogRecord& record) override;
};

class PlovraLoggerLogTypeFilter : public SettingsFilter {
 public:
  using SettingsFilter::SettingsFilter;
  bool ShouldDrop(const LogRecord& record) override;
};

// Milliseconds since 1970; injectable so tests can move time.
using ClockMs = int64_t (*)();
int64_t SystemTimeMs();

// Drops a record that repeats (type, level, body) one seen within the settings' expiry time.
class PlovraLoggerDuplicateFilter : public SettingsFilter {
 public:
  PlovraLoggerDuplicateFilter(const SdkSettings& settings, uint64_t capacity = 2048, uint64_t windowMs = 2000,
                              ClockMs clock = SystemTimeMs)
      : SettingsFilter(settings), capacity_(capacity), windowMs_(windowMs), clock_(clock) {}
  bool ShouldDrop(const LogRecord& record) override;

 private:
  struct Entry {
    uint64_t hash;
    int64_t time;
  };
  uint64_t capacity_;
  uint64_t windowMs_;
  ClockMs clock_;
  std::mutex lock_;
  std::list<Entry> history_;
};

// Filter name to filter, walked in the names' byte order.
using FilterChain = std::map<std::string, std::unique_ptr<IPlovraLoggerFilter>>;
void BuildFilterChain(FilterChain& chain, const SdkSettings& settings = GetSdkSettings(),
                      ClockMs clock = SystemTimeMs);
// True when a filter of the chain drops the record.
bool ChainDrops(FilterChain& chain, const LogRecord& record);

// 64-bit FNV-1a.
uint64_t Fnv1a64(const std::string& bytes);

}  // namespace plovra::logger
