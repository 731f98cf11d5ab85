/*
 * Runs the sender thread that drains both the log queue and the usage queue. Each round, under the
 * sender's lock, turns pending records into a batch and posts the oldest batch; a failed batch is
 * stored for one later try. Start and Stop coordinate with the thread through running_, stop_ and
 * the Thread base's lock, signal and wait.
 */
#include "logger/LogSender.h"

#include "core/VtString.h"
#include "logger/HttpTransport.h"
#include "logger/StoredBatches.h"
#include "logger/UsageAudit.h"

namespace plovra::logger {

void PlovraLoggerLogSender::Start() {
  Lock();
  if (!thread_) {
    thread_ = std::make_unique<Record>();
    thread_->handle.reset(CreateThread(nullptr, 0, &ThreadBody, this, 0, &thread_->id));
    // Run's Signal after it sets running_ ends the wait early; there are at most ten 50 ms waits,
    // and none when CreateThread failed.
    for (int round = 0; round < 10 && !running_ && thread_->handle; ++round) Wait(50);
  }
  Unlock();
}

bool PlovraLoggerLogSender::IsRunning() {
  Lock();
  const bool running = running_;
  Unlock();
  return running;
}

void PlovraLoggerLogSender::WaitForBatches(RecordQueue& queue) {
  for (int round = 0; round < 20 && !queue.batches.empty(); ++round) Wait(100);
}

void PlovraLoggerLogSender::Stop() {
  Lock();
  const bool started = thread_ && running_;
  if (started) {
    // Gives queued batches up to about two seconds per queue to be posted before the stop flag is
    // raised.
    WaitForBatches(GetLogQueue());
    WaitForBatches(GetUsageAudit());
    stop_ = true;
    Broadcast();
  }
  Unlock();
  if (started) {
    // The join happens outside the lock, because Run must take the lock once more to clear
    // running_ before it returns.
    WaitForSingleObject(thread_->handle.get(), INFINITE);
    Lock();
    thread_.reset();
    Unlock();
  }
}

DWORD WINAPI PlovraLoggerLogSender::ThreadBody(void* sender) {
  return static_cast<PlovraLoggerLogSender*>(sender)->Run();
}

DWORD PlovraLoggerLogSender::Run() {
  Lock();
  running_ = true;
  Signal();
  Unlock();

  Lock();
  RunRound(GetLogQueue());
  RunRound(GetUsageAudit());
  // Each pass waits up to 10 ms, then drops and retakes the lock, so Start, Stop and IsRunning can
  // get in between rounds.
  while (!stop_) {
    Wait(10);
    Unlock();
    Lock();
    RunRound(GetLogQueue());
    RunRound(GetUsageAudit());
  }
  Unlock();

  Lock();
  running_ = false;
  Unlock();
  return 0;
}

void PlovraLoggerLogSender::RunRound(RecordQueue& queue) {
  const std::string key = queue.BatchKey();
  queue.MakeBatch();
  if (queue.batches.empty()) return;
  BatchEntry batch = std::move(queue.batches.front());
  queue.batches.pop_front();

  PlovraRequest request;
  wchar_t url[2084] = {};
  // %hs turns the narrow log URL into the wide text that HttpPost takes.
  VtFormat(url, 2084, L"%hs", logUrl_.c_str());
  PlovraMemoryStream body;
  body.Attach(batch.body.data(), static_cast<int32_t>(batch.body.size()));
  PlovraMemoryStream response;
  const int32_t result = HttpPost(url, &request, &body, &response);

  if (result >= 0) {
    ParseResponse(response.Text());  // an HTTP 200 is a delivery whatever the envelope says
    // A batch that came back from storage and now got through has its file removed.
    if (StoredBatchExists(key, batch.time, batch.id)) DeleteStoredBatch(key, batch.time, batch.id);
    StoredBatchReload(queue);
    return;
  }
  if (StoredBatchExists(key, batch.time, batch.id)) {
    // Its second try failed too: the batch is given up (also when the folder is full, so a
    // brought-back batch never gets a third try).
    DeleteStoredBatch(key, batch.time, batch.id);
    StoredBatchReload(queue);
    return;
  }
  // A first failure is stored for one more try, unless kMaxStoredBatches files already exist, in
  // which case the batch is dropped.
  if (CountStoredBatches(key) >= kMaxStoredBatches) return;
  StoreBatch(key, batch.time, batch.id, batch.body);
}

PlovraLoggerLogSender& GetLogSender() {
  static PlovraLoggerLogSender* sender = new PlovraLoggerLogSender();  // process-wide, never destroyed
  return *sender;
}

}  // namespace plovra::logger
