// The process-wide queue registry and the sending end of an IPC queue.
#include "core/VtIPC.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/VtIPCTransport.h"

namespace {
using QueueMap = std::map<std::wstring, std::unique_ptr<CVtIPC::CVtIPCQueue>>;

// Lives exactly as long as CVtIPC::m_mapQueueCS, which guards it.
QueueMap* g_queues = nullptr;

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
    EnterCriticalSection(section_);
  }
  ~CriticalSectionLock() { LeaveCriticalSection(section_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};
}  // namespace

CRITICAL_SECTION* CVtIPC::m_mapQueueCS = nullptr;
CVtIPC* CVtIPC::instance_ = nullptr;

CVtIPC& CVtIPC::GetInstance() {
  if (!instance_) {
    instance_ = new CVtIPC();
  }
  return *instance_;
}

void CVtIPC::Release() {
  Finalize();
  delete instance_;
  instance_ = nullptr;
}

CVtIPC::CVtIPC() {
  Initialize();
}

CVtIPC::~CVtIPC() {
  Finalize();
}

int CVtIPC::Initialize() {
  if (!m_mapQueueCS) {
    m_mapQueueCS = new CRITICAL_SECTION;
    InitializeCriticalSection(m_mapQueueCS);
    g_queues = new QueueMap;
  }
  return 1;
}

void CVtIPC::Finalize() {
  if (!m_mapQueueCS) return;
  {
    CriticalSectionLock lock(m_mapQueueCS);
    g_queues->clear();
  }
  DeleteCriticalSection(m_mapQueueCS);
  delete m_mapQueueCS;
  m_mapQueueCS = nullptr;
  delete g_queues;
  g_queues = nullptr;
}

int CVtIPC::CreateIPCQueue(const wchar_t* name, IPCCallback callback, void* context) {
  if (!m_mapQueueCS || !name) return 0;
  {
    CriticalSectionLock lock(m_mapQueueCS);
    if (g_queues->count(name)) return 0;
  }
  // Set up outside the lock; the queue's semaphore keeps two queues of one name apart.
  auto queue = std::make_unique<CVtIPCQueue>();
  if (!queue->Open(name, callback, context)) return 0;
  CriticalSectionLock lock(m_mapQueueCS);
  return g_queues->emplace(name, std::move(queue)).second ? 1 : 0;
}

int CVtIPC::SendIPCMessage(const wchar_t* name, void* request, unsigned long requestSize,
                           void* reply, unsigned long replySize, unsigned long timeoutMs) {
  const uint64_t sectionSize = uint64_t{requestSize} + replySize;
  if (!name || (requestSize && !request) || (replySize && !reply) || sectionSize > UINT32_MAX) {
    return 0;
  }
  VtIPCRecord record = {};
  if (!VtIPCNameCall(record, name)) return 0;

  wchar_t mailslotName[MAX_PATH];
  VtIPCFormatMailslotPath(mailslotName, name);
  vt::unique_file mailslot(CreateFileW(mailslotName, GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!mailslot) return 0;  // no such queue: fail at once

  // The receiver may run in another session or as another user.
  VtNullDaclSecurity security;
  if (!security) return 0;

  record.sectionSize = static_cast<uint32_t>(sectionSize);
  record.requestSize = requestSize;
  record.replySize = replySize;
  // A fresh GUID names both objects: finding one already there means someone squats on it.
  vt::unique_handle section(CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE,
                                               0, record.sectionSize, record.sectionName));
  if (!section || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  vt::unique_view view(MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 0;
  auto* bytes = static_cast<uint8_t*>(view.get());
  // Request and reply fill the section whole; the reply area starts as the caller's buffer.
  if (requestSize) std::memcpy(bytes, request, requestSize);
  if (replySize) std::memcpy(bytes + requestSize, reply, replySize);

  vt::unique_handle replied(CreateEventW(security.get(), TRUE, FALSE, record.eventName));
  if (!replied || GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  DWORD written = 0;
  if (!WriteFile(mailslot.get(), &record, sizeof(record), &written, nullptr) ||
      written != sizeof(record)) {
    return 0;
  }
  if (WaitForSingleObject(replied.get(), timeoutMs) != WAIT_OBJECT_0) {
    // The receiver may still be writing the reply area: leave the caller's buffer alone.
    return 0;
  }
  if (replySize) std::memcpy(reply, bytes + requestSize, replySize);
  return 1;
}
