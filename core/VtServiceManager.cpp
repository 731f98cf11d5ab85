/*
 * Holds service control manager handles for one service. Attach opens the manager and then the
 * service, and stays attached even when the service cannot be opened, so Install can create it and
 * take its handle. The other operations check the attached flag and turn failures into HRESULTs
 * from the last Win32 error. Status subscriptions go through functions looked up in the sechost
 * module. Cleanup is the shared teardown behind Detach, a successful Uninstall and the destructor.
 */
#include "core/VtServiceManager.h"

#include "core/VtError.h"
#include "core/VtString.h"

namespace {
constexpr long kAlreadyInitialized = static_cast<long>(0x800704DF);
constexpr long kInvalidState = static_cast<long>(0x8007139F);
}  // namespace

// A failed load leaves m_sechost null; the destructor frees the module only when it was loaded.
CVtServiceManager::CVtServiceManager() : m_sechost(LoadLibraryW(L"sechost.dll")) {}

CVtServiceManager::~CVtServiceManager() {
  Cleanup();
  if (m_sechost) FreeLibrary(m_sechost);
}

long CVtServiceManager::Attach(const wchar_t* name) {
  if (m_attached) return kAlreadyInitialized;
  m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!m_manager) {
    // The error is read before Cleanup, whose calls could overwrite the last error.
    const long result = VtHresultFromLastError();
    Cleanup();
    return result;
  }
  VtCopyToField(m_serviceName, name);
  m_service = OpenServiceW(m_manager, name, SERVICE_ALL_ACCESS);
  const long result = m_service ? 0 : VtHresultFromLastError();
  // The object is marked attached even when OpenServiceW failed, and m_service then stays null
  // until Install succeeds.
  m_attached = true;
  return result;
}

void CVtServiceManager::Detach() {
  Cleanup();
}

long CVtServiceManager::Install(_SERVICE_CREATE_CONFIG& config) {
  if (!m_attached) return E_FAIL;
  SC_HANDLE created =
      CreateServiceW(m_manager, config.serviceName, config.displayName, config.desiredAccess, config.serviceType,
                     config.startType, config.errorControl, config.binaryPathName, config.loadOrderGroup,
                     config.tagId, config.dependencies, config.serviceStartName, config.password);
  if (!created) return VtHresultFromLastError();
  // The new handle replaces the held one, so the old handle is closed first.
  if (m_service) CloseServiceHandle(m_service);
  m_service = created;
  return 0;
}

long CVtServiceManager::Uninstall() {
  // There is no attached check here; the subscription ends before deletion, and on failure the
  // handles stay open and attached.
  UnsubscribeServiceChangeNotifications();
  if (!DeleteService(m_service)) return VtHresultFromLastError();
  Cleanup();
  return 0;
}

long CVtServiceManager::Start(unsigned long argc, const wchar_t** argv) {
  if (!m_attached) return E_FAIL;
  return StartServiceW(m_service, argc, argv) ? 0 : VtHresultFromLastError();
}

long CVtServiceManager::Stop() {
  if (!m_attached) return kInvalidState;
  // The status the control returns is discarded.
  SERVICE_STATUS status = {};
  return Control(SERVICE_CONTROL_STOP, &status);
}

long CVtServiceManager::Control(unsigned long control, SERVICE_STATUS* status) {
  if (!m_attached) return kInvalidState;
  return ControlService(m_service, control, status) ? 0 : VtHresultFromLastError();
}

long CVtServiceManager::ChangeConfig(unsigned long infoLevel, void* info) {
  if (!m_attached) return kInvalidState;
  return ChangeServiceConfig2W(m_service, infoLevel, info) ? 0 : VtHresultFromLastError();
}

long CVtServiceManager::QueryStatus(SERVICE_STATUS* status) {
  if (!m_attached) return kInvalidState;
  return QueryServiceStatus(m_service, status) ? 0 : VtHresultFromLastError();
}

long CVtServiceManager::SubscribeServiceChangeNotifications(PSC_NOTIFICATION_CALLBACK callback, void* context,
                                                            _SC_EVENT_TYPE eventType) {
  if (!m_attached) return kInvalidState;
  const auto subscribe = VtFindSubscribeServiceChangeNotifications(m_sechost);
  if (!subscribe) return E_ABORT;
  // A subscription that is no longer held could never be ended and would keep calling back.
  UnsubscribeServiceChangeNotifications();
  // The registration is stored only on success, so a failed subscribe leaves m_subscription null.
  PSC_NOTIFICATION_REGISTRATION subscription = nullptr;
  if (const DWORD error = subscribe(m_service, eventType, callback, context, &subscription)) {
    return VtHresultFromError(static_cast<long>(error));
  }
  m_subscription = subscription;
  return 0;
}

void CVtServiceManager::UnsubscribeServiceChangeNotifications() {
  const auto unsubscribe = VtFindUnsubscribeServiceChangeNotifications(m_sechost);
  if (!unsubscribe || !m_subscription) return;
  unsubscribe(m_subscription);
  m_subscription = nullptr;
}

void CVtServiceManager::Cleanup() {
  // The subscription ends first, while the service handle it was made on is still open.
  UnsubscribeServiceChangeNotifications();
  if (m_service) CloseServiceHandle(m_service);
  if (m_manager) CloseServiceHandle(m_manager);
  m_service = nullptr;
  m_manager = nullptr;
  // Clearing the name and the flag lets a later Attach start over.
  m_serviceName[0] = L'\0';
  m_attached = false;
}
