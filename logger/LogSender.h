// The sender thread: every 10 ms, or when signalled, it runs one round per queue (log queue,
// then usage queue): pending records become one batch, the oldest batch is posted, and a
// batch that was not delivered is stored as a file and sent once more later.
#pragma once

#include <string>

#include "logger/LogQueue.h"
#include "logger/Threads.h"

namespace plovra::logger {

class PlovraLoggerLogSender : public threads::Thread {
 public:
  void SetLogUrl(const std::string& url) { logUrl_ = url; }
  const std::string& LogUrl() const { return logUrl_; }

  // Starts the thread once and waits up to 10 x 50 ms until it runs.
  void Start();
  // Waits up to 20 x 100 ms per queue for its batches to go, then ends the thread.
  void Stop();
  bool IsRunning();

  // One round for one queue: batch, post the oldest batch, store or drop what failed.
  void RunRound(RecordQueue& queue);

 private:
  static DWORD WINAPI ThreadBody(void* sender);
  DWORD Run();
  void WaitForBatches(RecordQueue& queue);

  std::string logUrl_;
};

PlovraLoggerLogSender& GetLogSender();

}  // namespace plovra::logger
