// Skeleton of a Windows service that runs in its own process.
//
// Registers with the service control manager, reports the service states with check points and
// wait hints, turns the stop and session-change controls into virtual calls and keeps the service
// thread parked on the stop event until the service ends. Every other control gets
// ERROR_CALL_NOT_IMPLEMENTED.
//
//   class CMyService : public CVtServiceBase {
//     void OnStart(unsigned long argc, wchar_t** argv) override { ... start worker threads ... }
//     void OnStop() override { ... stop them ... }
//   };
//   CMyService service(L"MyService");
//   CVtEvent stop(true, false, nullptr);
//   return service.Run(&stop, 10000, 30000);  // blocks until the service has stopped
//
// Copies share every handle. The last object constructed is the process's service.
#pragma once

#include <windows.h>
#include <winsvc.h>
#include <wtsapi32.h>

#include "core/VtCoreExport.h"
#include "core/VtSync.h"

class VTCORE_API CVtServiceBase {
 public:
  explicit CVtServiceBase(const wchar_t* serviceName);
  virtual ~CVtServiceBase();

  // Runs the service control dispatcher; returns 0 once the service has stopped, or the Win32
  // error of the dispatcher start (for example when the service control manager did not start
  // this program). stopEvent may be null: the service then stops as soon as OnStart returns.
  virtual unsigned long Run(CVtEvent* stopEvent, unsigned long startWaitHint, unsigned long stopWaitHint);
  // On the service thread, after the service was reported running; must return.
  virtual void OnStart(unsigned long argc, wchar_t** argv);
  // On the control thread, after stop pending was reported and before the stop event is set.
  virtual void OnStop();
  virtual void OnSessionChange(unsigned long eventType, WTSSESSION_NOTIFICATION* notification);

 protected:
  static CVtServiceBase* m_pInstance;

 private:
  static void WINAPI ServiceMain(DWORD argc, wchar_t** argv);
  void Start(unsigned long argc, wchar_t** argv);
  static DWORD WINAPI ServiceCtrlHandlerEx(DWORD control, DWORD eventType, void* eventData, void* context);
  void OnStopControl();
  void ReportServiceStatus(unsigned long state, unsigned long exitCode, unsigned long waitHint);
  void ServiceReportEvent(const wchar_t* functionName);

  static long s_nextCheckPoint;

  wchar_t m_serviceName[260] = {};
  SERVICE_STATUS m_status = {};
  SERVICE_STATUS_HANDLE m_statusHandle = nullptr;
  CVtEvent* m_stopEvent = nullptr;
  unsigned long m_stopWaitHint = 0;
  unsigned long m_startWaitHint = 0;
};
