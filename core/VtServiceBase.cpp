#include "core/VtServiceBase.h"

#include "core/UniqueHandle.h"
#include "core/VtString.h"

namespace {
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SESSIONCHANGE;
constexpr DWORD kServiceEventId = 0xC0020001;
}  // namespace

CVtServiceBase* CVtServiceBase::m_pInstance = nullptr;
long CVtServiceBase::s_nextCheckPoint = 1;

CVtServiceBase::CVtServiceBase(const wchar_t* serviceName) {
  m_pInstance = this;
  m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  m_status.dwCurrentState = SERVICE_STOPPED;
  if (serviceName) VtCopyToField(m_serviceName, serviceName);
}

CVtServiceBase::~CVtServiceBase() {
  // The dispatcher must never reach an object that is gone.
  if (m_pInstance == this) m_pInstance = nullptr;
}

unsigned long CVtServiceBase::Run(CVtEvent* stopEvent, unsigned long startWaitHint, unsigned long stopWaitHint) {
  m_stopEvent = stopEvent;
  m_startWaitHint = startWaitHint;
  m_stopWaitHint = stopWaitHint;
  SERVICE_TABLE_ENTRYW table[] = {{m_serviceName, &ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : GetLastError();
}

void CVtServiceBase::OnStart(unsigned long, wchar_t**) {}

void CVtServiceBase::OnStop() {}

void CVtServiceBase::OnSessionChange(unsigned long, WTSSESSION_NOTIFICATION*) {}

void WINAPI CVtServiceBase::ServiceMain(DWORD argc, wchar_t** argv) {
  CVtServiceBase* service = m_pInstance;
  if (!service) return;
  service->m_statusHandle = RegisterServiceCtrlHandlerExW(service->m_serviceName, &ServiceCtrlHandlerEx, service);
  if (!service->m_statusHandle) {
    service->ServiceReportEvent(L"RegisterServiceCtrlHandlerExW");
    return;
  }
  service->m_status.dwServiceSpecificExitCode = 0;
  service->ReportServiceStatus(SERVICE_START_PENDING, NO_ERROR, service->m_startWaitHint);
  // Start reports stopped, and that report is the last touch of the object: once the dispatcher
  // sees it, Run returns and the program may destroy the object and end.
  service->Start(argc, argv);
}

void CVtServiceBase::Start(unsigned long argc, wchar_t** argv) {
  ReportServiceStatus(SERVICE_RUNNING, NO_ERROR, 0);
  OnStart(argc, argv);
  if (m_stopEvent) m_stopEvent->Wait(INFINITE);
  ReportServiceStatus(SERVICE_STOPPED, NO_ERROR, 0);
}

DWORD WINAPI CVtServiceBase::ServiceCtrlHandlerEx(DWORD control, DWORD eventType, void* eventData, void* context) {
  auto* service = static_cast<CVtServiceBase*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
      service->OnStopControl();
      return NO_ERROR;
    case SERVICE_CONTROL_SESSIONCHANGE:
      service->OnSessionChange(eventType, static_cast<WTSSESSION_NOTIFICATION*>(eventData));
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void CVtServiceBase::OnStopControl() {
  ReportServiceStatus(SERVICE_STOP_PENDING, m_status.dwWin32ExitCode, m_stopWaitHint);
  OnStop();
  // Reports what the record holds now (stop pending, or what OnStop set) before the stop event
  // wakes the service thread: reported after it, it could land after the stopped report and turn
  // the stopped service back into stop pending.
  ReportServiceStatus(m_status.dwCurrentState, NO_ERROR, 0);
  if (m_stopEvent) m_stopEvent->Set();
}

void CVtServiceBase::ReportServiceStatus(unsigned long state, unsigned long exitCode, unsigned long waitHint) {
  m_status.dwCurrentState = state;
  m_status.dwWin32ExitCode = exitCode;
  m_status.dwWaitHint = waitHint;
  m_status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : kAcceptedControls;
  const bool settled = state == SERVICE_RUNNING || state == SERVICE_STOPPED;
  m_status.dwCheckPoint = settled ? 0 : static_cast<DWORD>(InterlockedExchangeAdd(&s_nextCheckPoint, 1));
  if (!SetServiceStatus(m_statusHandle, &m_status)) ServiceReportEvent(L"SetServiceStatus");
}

void CVtServiceBase::ServiceReportEvent(const wchar_t* functionName) {
  const DWORD error = GetLastError();
  vt::unique_event_source source(RegisterEventSourceW(nullptr, m_serviceName));
  if (!source) return;
  wchar_t text[80];
  VtFormat(text, ARRAYSIZE(text), L"%s failed with %d", functionName, static_cast<int>(error));
  const wchar_t* strings[2] = {m_serviceName, text};
  ReportEventW(source.get(), EVENTLOG_ERROR_TYPE, 0, kServiceEventId, nullptr, 2, 0, strings, nullptr);
}
