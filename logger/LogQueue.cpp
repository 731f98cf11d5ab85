/*
 * Keeps filtered records in a locked list until the sender folds them into one JSON-array batch;
 * the process-wide log queue is built once, with its filter chain.
 */
#include "logger/LogQueue.h"

#include "core/VtError.h"
#include "logger/SdkFiles.h"

namespace plovra::logger {

RecordQueue::RecordQueue() {
  // A failure raises a noncontinuable structured exception, since the queue cannot work without
  // its lock.
  if (!InitializeCriticalSectionEx(&lock_, 0, 0)) {
    RaiseException(static_cast<DWORD>(VtHresultFromLastError()), EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
}

RecordQueue::~RecordQueue() { DeleteCriticalSection(&lock_); }

void RecordQueue::Append(const LogRecord& record) {
  // The copy is made before the lock is taken, so the locked part is a single push.
  auto copy = std::make_shared<LogRecord>(record);
  EnterCriticalSection(&lock_);
  pending_.push_back(std::move(copy));
  LeaveCriticalSection(&lock_);
}

bool RecordQueue::MakeBatch() {
  EnterCriticalSection(&lock_);
  const bool any = !pending_.empty();
  LeaveCriticalSection(&lock_);
  if (!any) return false;
  BatchEntry entry;
  // Time and id are made outside the lock; records appended in the meantime still land in this
  // batch.
  entry.time = SystemTimeMs();
  entry.id = MakeUuidText();
  EnterCriticalSection(&lock_);
  std::string body(1, '[');
  for (const auto& record : pending_) {
    // A body longer than 1 means a record already follows the '['. Since each serialised record
    // ends in a newline, two records give "[{..}\n,{..}\n]".
    if (body.size() > 1) body += ',';
    body += SerializeRecord(*record);
  }
  body += ']';
  entry.body = std::move(body);
  pending_.clear();
  LeaveCriticalSection(&lock_);
  batches.push_back(std::move(entry));
  return true;
}

LogQueue::LogQueue() { BuildFilterChain(filters); }

void LogQueue::Add(const LogRecord& record) {
  if (ChainDrops(filters, record)) return;
  Append(record);
}

std::string LogQueue::OsDescription() {
  std::call_once(osOnce_, [this] { osDescription_ = OsName(); });
  return osDescription_;
}

LogQueue& GetLogQueue() {
  static LogQueue* queue = new LogQueue();  // process-wide, never destroyed
  return *queue;
}

}  // namespace plovra::logger
