// Client of the service control manager for one named service at a time: open it, install it,
// start, stop, control, reconfigure, query it, watch its status changes and delete it.
//
//   CVtServiceManager manager;
//   long hr = manager.Attach(L"MyService");        // 0x80070424 when it does not exist yet,
//   if (hr == HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST)) {   // but attached all the same
//     CVtServiceManager::_SERVICE_CREATE_CONFIG config = {L"MyService", L"My service", ...};
//     hr = manager.Install(config);
//   }
//   manager.SubscribeServiceChangeNotifications(OnStatus, this, SC_EVENT_STATUS_CHANGE);
//   manager.Start(0, nullptr);
//
// Results are HRESULTs: 0, or the failed call's Win32 error as 0x80070000 + code, and fixed codes
// for misuse (see the operations). Status callbacks run on a thread of the notification
// machinery, not on the subscriber's thread. One thread uses an object at a time; copies share
// every handle, and only one copy may clean them up.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include "core/VtCoreExport.h"
#include "platform/service_notify/ServiceChangeNotify.h"

class VTCORE_API CVtServiceManager {
 public:
  // Every field goes unchanged to the system's service creation.
  struct _SERVICE_CREATE_CONFIG {
    const wchar_t* serviceName;
    const wchar_t* displayName;
    unsigned long desiredAccess;
    unsigned long serviceType;
    unsigned long startType;
    unsigned long errorControl;
    const wchar_t* loadOrderGroup;
    const wchar_t* binaryPathName;
    unsigned long* tagId;
    const wchar_t* dependencies;  // double-NUL-terminated list
    const wchar_t* serviceStartName;
    const wchar_t* password;
  };

  // Loads "sechost.dll", where the status subscriptions live on systems that have them.
  CVtServiceManager();
  virtual ~CVtServiceManager();

  // Opens the manager and the service. Stays attached even when the service does not exist
  // (then returns its error), so that Install can create it. 0x800704DF when already attached.
  virtual long Attach(const wchar_t* name);
  virtual void Detach();
  // Creates the service; its handle replaces the held one. E_FAIL when not attached.
  virtual long Install(_SERVICE_CREATE_CONFIG& config);
  // Ends a subscription and deletes the service (without stopping it); Cleanup on success.
  virtual long Uninstall();
  // Returns once the start request is accepted. E_FAIL when not attached.
  virtual long Start(unsigned long argc, const wchar_t** argv);
  // Sends the stop control; returns once it is accepted. 0x8007139F when not attached (so do
  // Control, ChangeConfig, QueryStatus and SubscribeServiceChangeNotifications).
  virtual long Stop();
  virtual long Control(unsigned long control, SERVICE_STATUS* status);
  virtual long ChangeConfig(unsigned long infoLevel, void* info);
  virtual long QueryStatus(SERVICE_STATUS* status);
  // Replaces an earlier subscription of this object. E_ABORT when the system has no subscriptions.
  virtual long SubscribeServiceChangeNotifications(PSC_NOTIFICATION_CALLBACK callback, void* context,
                                                   _SC_EVENT_TYPE eventType);
  // Returns once no callback of the subscription runs or can start.
  virtual void UnsubscribeServiceChangeNotifications();

 protected:
  // Ends a subscription, closes the handles, forgets the name and detaches.
  virtual void Cleanup();

 private:
  wchar_t m_serviceName[260] = {};
  bool m_attached = false;
  SC_HANDLE m_manager = nullptr;
  SC_HANDLE m_service = nullptr;
  PSC_NOTIFICATION_REGISTRATION m_subscription = nullptr;
  HMODULE m_sechost = nullptr;
};
