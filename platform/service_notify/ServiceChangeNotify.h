// Service status-change subscriptions, shaped like the system pair
// SubscribeServiceChangeNotifications / UnsubscribeServiceChangeNotifications of sechost.dll.
//
// Windows binds the pair by name from sechost.dll. Wine exports the pair too, but calling the
// subscription aborts the process, so under Wine the same notifications come from our own
// fallback, built on NotifyServiceStatusChangeW: same callback, same SERVICE_NOTIFY_* bits for
// SC_EVENT_STATUS_CHANGE, delivered on a thread of the subscription's own.
//
//   auto subscribe = VtFindSubscribeServiceChangeNotifications(sechost);
//   PSC_NOTIFICATION_REGISTRATION subscription = nullptr;
//   if (subscribe && subscribe(service, SC_EVENT_STATUS_CHANGE, OnChange, this, &subscription) == 0)
//     ...
//   VtFindUnsubscribeServiceChangeNotifications(sechost)(subscription);
#pragma once

#include <windows.h>
#include <winsvc.h>

// The system's types of the pair (the cross compiler's headers lack them).
typedef enum _SC_EVENT_TYPE {
  SC_EVENT_DATABASE_CHANGE,
  SC_EVENT_PROPERTY_CHANGE,
  SC_EVENT_STATUS_CHANGE
} SC_EVENT_TYPE, *PSC_EVENT_TYPE;

typedef VOID CALLBACK SC_NOTIFICATION_CALLBACK(DWORD notify, PVOID context);
typedef SC_NOTIFICATION_CALLBACK* PSC_NOTIFICATION_CALLBACK;
typedef struct _SC_NOTIFICATION_REGISTRATION* PSC_NOTIFICATION_REGISTRATION;

using VtSubscribeServiceChangeNotificationsFn = DWORD(WINAPI*)(SC_HANDLE service, SC_EVENT_TYPE eventType,
                                                              PSC_NOTIFICATION_CALLBACK callback, PVOID context,
                                                              PSC_NOTIFICATION_REGISTRATION* subscription);
using VtUnsubscribeServiceChangeNotificationsFn = VOID(WINAPI*)(PSC_NOTIFICATION_REGISTRATION subscription);

// True when ntdll exports wine_get_version.
bool VtIsRunningOnWine();

// Under Wine our fallback; elsewhere the named export of sechost (null when sechost or the export
// is missing). Looked up at each call, so a process never binds what its system lacks.
VtSubscribeServiceChangeNotificationsFn VtFindSubscribeServiceChangeNotifications(HMODULE sechost);
VtUnsubscribeServiceChangeNotificationsFn VtFindUnsubscribeServiceChangeNotifications(HMODULE sechost);

// The fallback itself, for SC_EVENT_STATUS_CHANGE (other event types: ERROR_NOT_SUPPORTED).
// Subscribing delivers the service's current state first, then every change the system reports.
// The service handle needs SERVICE_QUERY_CONFIG access; the subscription keeps a handle of its own.
// Unsubscribing returns once no callback runs or can start; never call it from the callback.
DWORD WINAPI VtSubscribeServiceChangeNotificationsFallback(SC_HANDLE service, SC_EVENT_TYPE eventType,
                                                          PSC_NOTIFICATION_CALLBACK callback, PVOID context,
                                                          PSC_NOTIFICATION_REGISTRATION* subscription);
VOID WINAPI VtUnsubscribeServiceChangeNotificationsFallback(PSC_NOTIFICATION_REGISTRATION subscription);
