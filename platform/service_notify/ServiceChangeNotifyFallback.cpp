// Status-change subscriptions built on NotifyServiceStatusChangeW, for systems whose
// SubscribeServiceChangeNotifications cannot be called (Wine).
//
// NotifyServiceStatusChangeW reports one change per request, as an APC to the thread that made
// the request. Each subscription therefore has a thread of its own that places a request, waits
// alertably for its APC (or for the end of the subscription), hands the reported state to the
// callback and places the next request.
#include "platform/service_notify/ServiceChangeNotify.h"

#include <process.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/UniqueHandle.h"

namespace {

constexpr DWORD kEveryState = SERVICE_NOTIFY_STOPPED | SERVICE_NOTIFY_START_PENDING | SERVICE_NOTIFY_STOP_PENDING |
                              SERVICE_NOTIFY_RUNNING | SERVICE_NOTIFY_CONTINUE_PENDING |
                              SERVICE_NOTIFY_PAUSE_PENDING | SERVICE_NOTIFY_PAUSED;

// A handle of our own to the service behind the caller's handle: closing it is the only way to
// cancel a pending request, and one handle carries only one pending request at a time. The system
// has no name for a handle, but display names are unique and map back to the service name.
DWORD OpenOwnServiceHandle(SC_HANDLE service, vt::unique_sc_handle& own) {
  DWORD needed = 0;
  QueryServiceConfigW(service, nullptr, 0, &needed);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return GetLastError();
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service, config, needed, &needed)) return GetLastError();

  vt::unique_sc_handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return GetLastError();
  wchar_t name[257];  // service names have at most 256 characters
  DWORD length = ARRAYSIZE(name);
  if (!GetServiceKeyNameW(manager.get(), config->lpDisplayName, name, &length)) return GetLastError();
  own.reset(OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS));
  return own ? ERROR_SUCCESS : GetLastError();
}

class StatusSubscription {
 public:
  StatusSubscription(PSC_NOTIFICATION_CALLBACK callback, void* context) : callback_(callback), context_(context) {}
  StatusSubscription(const StatusSubscription&) = delete;
  StatusSubscription& operator=(const StatusSubscription&) = delete;

  // Returns once the first request is placed, so no change after the return is missed.
  DWORD Start(SC_HANDLE service) {
    if (!ready_ || !stop_) return GetLastError();
    if (DWORD error = OpenOwnServiceHandle(service, service_)) return error;
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadMain, this, 0, nullptr)));
    if (!thread_) return ERROR_NOT_ENOUGH_MEMORY;
    WaitForSingleObject(ready_.get(), INFINITE);
    return firstResult_;
  }

  // Returns once the thread has ended: no callback runs or can start after that.
  ~StatusSubscription() {
    stopping_ = true;
    if (thread_) {
      SetEvent(stop_.get());
      WaitForSingleObject(thread_.get(), INFINITE);
    }
  }

 private:
  static unsigned __stdcall ThreadMain(void* self) {
    static_cast<StatusSubscription*>(self)->Watch();
    return 0;
  }

  void Watch() {
    bool first = true;
    while (!stopping_) {
      *request_ = SERVICE_NOTIFYW{};
      request_->dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
      request_->pfnNotifyCallback = &OnStatus;
      request_->pContext = this;
      const DWORD result = NotifyServiceStatusChangeW(service_.get(), kEveryState, request_.get());
      if (first) {
        firstResult_ = result;
        first = false;
        SetEvent(ready_.get());
      }
      if (result != ERROR_SUCCESS) break;
      pending_ = true;
      while (pending_ && WaitForSingleObjectEx(stop_.get(), INFINITE, TRUE) == WAIT_IO_COMPLETION) {
      }
      // A failed notification means the service is going away: no more requests.
      if (pending_ || request_->dwNotificationStatus != ERROR_SUCCESS) break;
    }
    // Closing our handle cancels a pending request. The system's notification thread may still be
    // about to fill that request's buffer and nothing tells when it is done, so a buffer still
    // pending is left to it (one small block per subscription that ends while waiting).
    service_.reset();
    if (pending_) static_cast<void>(request_.release());
  }

  // The APC of a completed request, on the subscription's thread.
  static VOID CALLBACK OnStatus(PVOID parameter) {
    auto* request = static_cast<SERVICE_NOTIFYW*>(parameter);
    auto* self = static_cast<StatusSubscription*>(request->pContext);
    self->pending_ = false;
    if (request->dwNotificationStatus == ERROR_SUCCESS && !self->stopping_) {
      self->callback_(request->dwNotificationTriggered, self->context_);
    }
  }

  PSC_NOTIFICATION_CALLBACK callback_;
  void* context_;
  vt::unique_sc_handle service_;
  vt::unique_handle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  vt::unique_handle stop_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  vt::unique_handle thread_;
  std::atomic<bool> stopping_{false};
  DWORD firstResult_ = ERROR_SUCCESS;
  // Read and written on the subscription's thread only (Watch and its APCs).
  std::unique_ptr<SERVICE_NOTIFYW> request_ = std::make_unique<SERVICE_NOTIFYW>();
  bool pending_ = false;
};

}  // namespace

DWORD WINAPI VtSubscribeServiceChangeNotificationsFallback(SC_HANDLE service, SC_EVENT_TYPE eventType,
                                                          PSC_NOTIFICATION_CALLBACK callback, PVOID context,
                                                          PSC_NOTIFICATION_REGISTRATION* subscription) {
  if (!service || !callback || !subscription) return ERROR_INVALID_PARAMETER;
  if (eventType != SC_EVENT_STATUS_CHANGE) return ERROR_NOT_SUPPORTED;
  auto watch = std::make_unique<StatusSubscription>(callback, context);
  if (DWORD error = watch->Start(service)) return error;
  *subscription = reinterpret_cast<PSC_NOTIFICATION_REGISTRATION>(watch.release());
  return ERROR_SUCCESS;
}

VOID WINAPI VtUnsubscribeServiceChangeNotificationsFallback(PSC_NOTIFICATION_REGISTRATION subscription) {
  delete reinterpret_cast<StatusSubscription*>(subscription);
}
