/*
 * Chooses which implementation of the service-change subscription pair a caller gets. Under Wine,
 * detected by ntdll exporting wine_get_version, it is the local fallbacks; elsewhere it is the
 * exports of the given sechost module, looked up by name at each call.
 */
#include "platform/service_notify/ServiceChangeNotify.h"

bool VtIsRunningOnWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

VtSubscribeServiceChangeNotificationsFn VtFindSubscribeServiceChangeNotifications(HMODULE sechost) {
  // A null module yields null even under Wine, since this check comes before the Wine test.
  if (!sechost) return nullptr;
  // Wine's export aborts the process when called.
  if (VtIsRunningOnWine()) return &VtSubscribeServiceChangeNotificationsFallback;
  // Null when sechost lacks the export.
  return reinterpret_cast<VtSubscribeServiceChangeNotificationsFn>(
      reinterpret_cast<void*>(GetProcAddress(sechost, "SubscribeServiceChangeNotifications")));
}

VtUnsubscribeServiceChangeNotificationsFn VtFindUnsubscribeServiceChangeNotifications(HMODULE sechost) {
  if (!sechost) return nullptr;
  if (VtIsRunningOnWine()) return &VtUnsubscribeServiceChangeNotificationsFallback;
  return reinterpret_cast<VtUnsubscribeServiceChangeNotificationsFn>(
      reinterpret_cast<void*>(GetProcAddress(sechost, "UnsubscribeServiceChangeNotifications")));
}
