// Request/reply queues between processes (the user application and the agent service).
//
// A receiver creates a named queue and serves each request in a callback on the queue's own
// message thread, one at a time in arrival order. A sender in any process and session calls
// SendIPCMessage and blocks until the receiver has written the reply or the time-out passes.
// Only a small fixed record travels through the queue's mailslot; request and reply, of any
// size, lie in a shared section made per call, and a per-call event says the reply is there.
//
//   // receiver, once at start-up
//   CVtIPC::GetInstance().CreateIPCQueue(L"zarnsvc", &OnRequest, this);
//   ...
//   CVtIPC::Release();
//
//   // sender
//   Reply reply{};
//   if (!CVtIPC::SendIPCMessage(L"zarnsvc", &request, sizeof request, &reply, sizeof reply, 60000))
//     ... no reply: reply is exactly as it was passed in
#pragma once

#include <windows.h>

#include <atomic>

#include "core/UniqueHandle.h"
#include "core/VtCoreExport.h"
#include "core/VtThread.h"

struct VtIPCRecord;

class VTCORE_API CVtIPC {
 public:
  // Serves one request: queuePath is the queue's mailslot path, reply points into the shared
  // section and the callback writes at most replySize bytes there.
  using IPCCallback = void (*)(const wchar_t* queuePath, void* request, unsigned long requestSize,
                               void* reply, unsigned long replySize, void* context);

  // One served queue: its mailslot, the reader thread that drains it and the message thread
  // (the object itself) that runs the callback.
  class VTCORE_API CVtIPCQueue : public CVtMessageLoopThread {
   public:
    static constexpr size_t kPathLength = 128;

    CVtIPCQueue() = default;
    CVtIPCQueue(const CVtIPCQueue&) = delete;
    CVtIPCQueue& operator=(const CVtIPCQueue&) = delete;
    ~CVtIPCQueue() override;

    // Serves the records the reader hands over; other messages stay unhandled.
    void MessageProcessProc(MSG* message, void* parameter, int& handled) override;

    // Claims the name, creates the mailslot and starts both threads. False on any failure,
    // with nothing left open.
    bool Open(const wchar_t* name, IPCCallback callback, void* context);

   private:
    static unsigned __stdcall ReaderProc(void* queue);
    void ReadRecords();
    void HandOver(const VtIPCRecord& record);
    void Serve(const VtIPCRecord& record);
    void RunCallback(const VtIPCRecord& record);
    void StopReader();

    vt::unique_handle semaphore_;
    vt::unique_file mailslot_;
    CVtThread reader_;
    std::atomic<bool> stopReading_ = false;
    void* context_ = nullptr;
    // What the callback sees: the mailslot name cut to kPathLength - 1 characters.
    wchar_t path_[kPathLength] = {};
    // The whole mailslot name, to wake the reader at shutdown.
    wchar_t mailslotName_[MAX_PATH] = {};
    IPCCallback callback_ = nullptr;
  };

  // The process's instance; the first call (from the start-up thread) creates it.
  static CVtIPC& GetInstance();
  // Stops and destroys every queue of the process and the instance.
  static void Release();

  CVtIPC();
  ~CVtIPC();
  CVtIPC(const CVtIPC&) = delete;
  CVtIPC& operator=(const CVtIPC&) = delete;

  // 1 when a queue of that name now serves requests in this process; 0 when the name is
  // taken (in this process or another one of the session) or the queue could not be set up.
  int CreateIPCQueue(const wchar_t* name, IPCCallback callback, void* context);

  // 1 when the receiver answered within timeoutMs, the reply copied into reply. 0 otherwise
  // (no such queue, objects of the call not made, time-out, failed wait), and then reply is
  // left exactly as passed in.
  static int SendIPCMessage(const wchar_t* name, void* request, unsigned long requestSize,
                            void* reply, unsigned long replySize, unsigned long timeoutMs);

 private:
  static int Initialize();
  static void Finalize();

  static CRITICAL_SECTION* m_mapQueueCS;
  static CVtIPC* instance_;
};
