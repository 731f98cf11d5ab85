// The queues between the logging threads and the sender: records that passed the filters wait
// as "pending" under the queue's lock; the sender turns them into batches (JSON arrays) and
// posts the oldest batch each round. The log queue also holds the project data that the
// record builders read (project key and version, user id and user fields).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "logger/Filters.h"
#include "logger/LogRecord.h"

namespace plovra::logger {

// One batch waiting to be sent; time and id name its file when it is stored.
struct BatchEntry {
  std::string body;
  int64_t time = 0;
  std::string id;
};

class RecordQueue {
 public:
  RecordQueue();
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;
  virtual ~RecordQueue();

  // Appends under the queue's lock, without filtering.
  void Append(const LogRecord& record);
  // Turns every pending record into one batch at the back of the batches; false when none.
  bool MakeBatch();
  // The key under which this queue's failed batches are stored.
  virtual std::string BatchKey() const = 0;

  // Only the sender thread touches these, under the sender's mutex.
  std::deque<BatchEntry> batches;

 private:
  CRITICAL_SECTION lock_;
  std::list<std::shared_ptr<LogRecord>> pending_;
};

class LogQueue : public RecordQueue {
 public:
  LogQueue();
  // Runs the filter chain and queues the record unless a filter drops it.
  void Add(const LogRecord& record);
  std::string BatchKey() const override { return projectKey; }
  // "Platform" text, computed on first use and kept.
  std::string OsDescription();

  FilterChain filters;
  std::string projectKey;
  std::string projectVersion;
  uint32_t serviceZone = 2;
  uint32_t cloudEnvironment = 0;
  std::wstring userId;
  std::map<std::string, std::wstring> userFields;

 private:
  std::once_flag osOnce_;
  std::string osDescription_;
};

LogQueue& GetLogQueue();

}  // namespace plovra::logger
