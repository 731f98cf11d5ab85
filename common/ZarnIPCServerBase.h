// The receive side of the request/reply IPC: registers one named queue of the core library and
// hands each call whose request and reply area both start with a record header (at least 144
// bytes, magic 0x5A41524E) to DispatchRequest of T, on the queue's message thread, one call at a
// time. Anything else is dropped at the door: the sender's reply area stays as it sent it.
//
//   class CZARNServiceApp : public CZARNIPCServerBase<CZARNServiceApp> {
//     void DispatchRequest(const wchar_t* queuePath, void* request, DWORD requestSize, void* reply,
//                          DWORD replySize, void** value) override;
//   };
//   app.Create(L"DDC88AE0FB55", nullptr);
//
// The queue stays registered until CVtIPC::Release, so the object must outlive that call.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "core/VtIPC.h"

inline constexpr DWORD kZarnIPCRecordMagic = 0x5A41524E;
inline constexpr DWORD kZarnIPCHeaderSize = 144;

// True when both the request and the reply area carry a record header.
inline bool IsZarnIPCCallAcceptable(const void* request, DWORD requestSize, const void* reply, DWORD replySize) {
  if (!request || !reply || requestSize < kZarnIPCHeaderSize || replySize < kZarnIPCHeaderSize) return false;
  DWORD requestMagic = 0;
  DWORD replyMagic = 0;
  std::memcpy(&requestMagic, request, sizeof(requestMagic));
  std::memcpy(&replyMagic, reply, sizeof(replyMagic));
  return requestMagic == kZarnIPCRecordMagic && replyMagic == kZarnIPCRecordMagic;
}

template <typename T>
class CZARNIPCServerBase {
 public:
  CZARNIPCServerBase() = default;
  CZARNIPCServerBase(const CZARNIPCServerBase&) = delete;
  CZARNIPCServerBase& operator=(const CZARNIPCServerBase&) = delete;

  // Serves one accepted call; value points at the value given to Create.
  virtual void DispatchRequest(const wchar_t* queuePath, void* request, DWORD requestSize, void* reply,
                               DWORD replySize, void** value) = 0;
  virtual ~CZARNIPCServerBase() = default;

  // False when the queue cannot be created (the name is served already); the object stays stopped.
  virtual bool Create(const wchar_t* queueName, void* value) {
    context_.server = this;
    context_.value = value;
    queueName_ = queueName ? queueName : L"";
    if (!CVtIPC::GetInstance().CreateIPCQueue(queueName_.c_str(), &CZARNIPCServerBase::OnIPCCall, &context_)) {
      return false;
    }
    stopped_ = false;
    return true;
  }

  // Marks the server stopped; the queue itself lives until CVtIPC::Release.
  virtual void Close() { stopped_ = true; }

  bool IsStopped() const { return stopped_; }
  const std::wstring& GetQueueName() const { return queueName_; }

 private:
  struct ContextBlock {
    CZARNIPCServerBase* server = nullptr;
    void* value = nullptr;
  };

  static void OnIPCCall(const wchar_t* queuePath, void* request, unsigned long requestSize, void* reply,
                        unsigned long replySize, void* context) {
    auto* block = static_cast<ContextBlock*>(context);
    if (!block || !block->server || !IsZarnIPCCallAcceptable(request, requestSize, reply, replySize)) return;
    block->server->DispatchRequest(queuePath, request, requestSize, reply, replySize, &block->value);
  }

  std::wstring queueName_;
  bool stopped_ = true;
  ContextBlock context_;
};
