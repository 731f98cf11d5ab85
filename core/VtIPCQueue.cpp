// The receiving end of an IPC queue: claiming the name, the mailslot reader and serving.
#include <cstdint>
#include <memory>

#include "core/VtIPC.h"
#include "core/VtIPCTransport.h"
#include "core/VtString.h"

namespace {
constexpr unsigned long kStopPollInterval = 500;
constexpr unsigned long kStopPollRounds = 5;
}  // namespace

CVtIPC::CVtIPCQueue::~CVtIPCQueue() {
  StopReader();
  mailslot_.reset();
  // Records already handed over are still served; the message thread then ends.
  QuitThread();
  callback_ = nullptr;
  path_[0] = L'\0';
}

bool CVtIPC::CVtIPCQueue::Open(const wchar_t* name, IPCCallback callback, void* context) {
  auto undo = vt::scope_exit([this] {
    mailslot_.reset();
    semaphore_.reset();
  });
  // The semaphore marks the name as taken in this session's namespace, across processes.
  if (vt::unique_handle(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, name))) return false;
  semaphore_.reset(CreateSemaphoreW(nullptr, 1, 1, name));
  // Another process may have created it since the look-up.
  if (!semaphore_ || GetLastError() == ERROR_ALREADY_EXISTS) return false;

  VtIPCFormatMailslotPath(mailslotName_, name);
  // Senders may run in other sessions or as other users.
  VtNullDaclSecurity security;
  if (!security) return false;
  mailslot_.reset(CreateMailslotW(mailslotName_, sizeof(VtIPCRecord), MAILSLOT_WAIT_FOREVER,
                                  security.get()));
  if (!mailslot_) return false;

  callback_ = callback;
  context_ = context;
  VtCopyToField(path_, mailslotName_);

  if (CreateThread(this, CREATE_SUSPENDED) != S_OK ||
      reader_.Create(&CVtIPCQueue::ReaderProc, this, CREATE_SUSPENDED) != S_OK) {
    // Neither thread has run yet, so ending them where they stand is safe.
    for (CVtThread* thread : {static_cast<CVtThread*>(this), &reader_}) {
      if (*thread) {
        TerminateThread(*thread, kVtTerminatedExitCode);
        thread->Close(INFINITE);
      }
    }
    return false;
  }
  undo.release();
  ResumeThread(GetThreadHandle());
  ResumeThread(reader_);
  return true;
}

unsigned __stdcall CVtIPC::CVtIPCQueue::ReaderProc(void* queue) {
  static_cast<CVtIPCQueue*>(queue)->ReadRecords();
  return 0;
}

void CVtIPC::CVtIPCQueue::ReadRecords() {
  while (!stopReading_) {
    VtIPCRecord record = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(mailslot_.get(), &record, sizeof(record), &read, nullptr);
    if (stopReading_) break;
    if (!ok && GetLastError() == ERROR_INVALID_HANDLE) break;
    // Any local process may write to the mailslot: a failed read or a record of another
    // size is dropped, and the queue keeps serving the others.
    if (ok && read == sizeof(record)) {
      HandOver(record);
    }
  }
}

void CVtIPC::CVtIPCQueue::HandOver(const VtIPCRecord& record) {
  // A heap copy travels with the message; whoever ends up with it frees it.
  auto block = std::make_unique<VtIPCRecord>(record);
  // Posting fails while the message thread is still making its message queue: retry while
  // that thread runs, so a request sent right after the queue opened is not lost.
  while (!PostThreadMessageW(kVtIPCRecordMessage, reinterpret_cast<WPARAM>(block.get()), 0)) {
    if (stopReading_ || WaitForSingleObject(GetThreadHandle(), 0) != WAIT_TIMEOUT) return;
    Sleep(1);
  }
  block.release();
}

void CVtIPC::CVtIPCQueue::MessageProcessProc(MSG* message, void*, int& handled) {
  if (message->message != kVtIPCRecordMessage) return;
  handled = 1;
  std::unique_ptr<VtIPCRecord> record(reinterpret_cast<VtIPCRecord*>(message->wParam));
  Serve(*record);
}

void CVtIPC::CVtIPCQueue::Serve(const VtIPCRecord& record) {
  // The record may come from anyone. Objects not named like those of a call to this queue are
  // never touched: this process would signal or write them on the writer's behalf.
  if (!VtIPCNamesCallTo(record, mailslotName_)) {
    return;
  }
  vt::unique_handle replied(OpenEventW(EVENT_ALL_ACCESS, FALSE, record.eventName));
  if (!replied) {
    return;  // nobody to answer: the sender runs into its time-out
  }
  RunCallback(record);
  // Set even when the section was unusable: the sender then gets its own reply bytes back.
  SetEvent(replied.get());
}

void CVtIPC::CVtIPCQueue::RunCallback(const VtIPCRecord& record) {
  if (!callback_) return;
  vt::unique_handle section(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, record.sectionName));
  if (!section) return;
  // Map exactly what the record claims: a section smaller than that fails to map here
  // instead of letting the callback run past the end of the view.
  const uint64_t size = uint64_t{record.requestSize} + record.replySize;
  vt::unique_view view(MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!view) return;
  auto* bytes = static_cast<uint8_t*>(view.get());
  callback_(path_, bytes, record.requestSize, bytes + record.requestSize, record.replySize,
            context_);
}

void CVtIPC::CVtIPCQueue::StopReader() {
  if (!reader_) return;
  stopReading_ = true;
  // A blocked mailslot read does not end when the handle is closed: wake it with a short
  // write, which the reader drops as it drops any record of the wrong size.
  vt::unique_file wake(CreateFileW(mailslotName_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (wake) {
    const char nothing = 0;
    DWORD written = 0;
    WriteFile(wake.get(), &nothing, sizeof(nothing), &written, nullptr);
  }
  reader_.CloseSafeExit(kStopPollInterval, kStopPollRounds);
}
