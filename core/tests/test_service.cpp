// A service for the core library's tests: CVtServiceBase run by the service control manager.
//
// Command line: VtCoreTestService.exe <service name> <stop-event|no-stop-event> <record file>
//
// It appends what it sees to the record file, one line each:
//   "status state=<n> controls=<n> checkpoint=<n> wait=<n>"  a status report of the base class
//   "start state=<n>"                   OnStart ran; n is the state the manager gave at that moment
//   "stop event=<set|clear> state=<n>"  OnStop ran; whether the stop event was already set
//   "control=<n> result=<n>"            the base class's control handler answered a control
// Status reports and the handler are private to CVtServiceBase, so the calls that pass them to the
// system are caught in VtCore.dll's import table and recorded on their way through.
//
// OnStart and OnStop each wait at a gate that the test may create, the manual-reset events
// "Global\<service name>.start" and "Global\<service name>.stop", so that the test sees each
// state the service reports before the service moves on.
#include <windows.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/UniqueHandle.h"
#include "core/VtServiceBase.h"
#include "core/VtServiceManager.h"
#include "core/VtString.h"

namespace {

constexpr DWORD kGateTimeoutMs = 60000;

const wchar_t* g_recordPath = nullptr;
LPHANDLER_FUNCTION_EX g_serviceHandler = nullptr;

void Record(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof(line) - 1, format, args);
  va_end(args);
  if (length < 0) return;
  if (length > static_cast<int>(sizeof(line)) - 2) length = static_cast<int>(sizeof(line)) - 2;
  line[length++] = '\n';
  vt::unique_file file(CreateFileW(g_recordPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), line, static_cast<DWORD>(length), &written, nullptr);
}

BOOL WINAPI RecordingSetServiceStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) {
  Record("status state=%lu controls=%#lx checkpoint=%lu wait=%lu", status->dwCurrentState,
         status->dwControlsAccepted, status->dwCheckPoint, status->dwWaitHint);
  return SetServiceStatus(handle, status);
}

DWORD WINAPI RecordingHandler(DWORD control, DWORD eventType, void* eventData, void* context) {
  const DWORD result = g_serviceHandler(control, eventType, eventData, context);
  // After a stop the process may end before this line could be written: it is left out.
  if (control != SERVICE_CONTROL_STOP) Record("control=%lu result=%lu", control, result);
  return result;
}

SERVICE_STATUS_HANDLE WINAPI RecordingRegisterHandler(const wchar_t* name, LPHANDLER_FUNCTION_EX handler,
                                                      void* context) {
  g_serviceHandler = handler;
  return RegisterServiceCtrlHandlerExW(name, &RecordingHandler, context);
}

// Points module's import of `function` (from advapi32) at `replacement`.
bool RedirectImport(HMODULE module, const char* function, void* replacement) {
  void* target = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), function));
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk); slot->u1.Function; ++slot) {
      if (reinterpret_cast<void*>(slot->u1.Function) != target) continue;
      DWORD protection = 0;
      VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
      return true;
    }
  }
  return false;
}

class RecordingService : public CVtServiceBase {
 public:
  RecordingService(const wchar_t* name, CVtEvent* stopEvent)
      : CVtServiceBase(name), name_(name), stopEvent_(stopEvent) {}

  void OnStart(unsigned long, wchar_t**) override {
    Record("start state=%lu", CurrentState());
    PassGate(L"start");
  }

  void OnStop() override {
    const bool eventSet = stopEvent_ && stopEvent_->Wait(0) == WAIT_OBJECT_0;
    Record("stop event=%s state=%lu", eventSet ? "set" : "clear", CurrentState());
    PassGate(L"stop");
  }

 private:
  unsigned long CurrentState() const {
    CVtServiceManager manager;
    SERVICE_STATUS status = {};
    if (manager.Attach(name_) != 0 || manager.QueryStatus(&status) != 0) return 0;
    return status.dwCurrentState;
  }

  void PassGate(const wchar_t* which) const {
    wchar_t gateName[300];
    VtFormat(gateName, ARRAYSIZE(gateName), L"Global\\%s.%s", name_, which);
    vt::unique_handle gate(OpenEventW(SYNCHRONIZE, FALSE, gateName));
    if (gate) WaitForSingleObject(gate.get(), kGateTimeoutMs);
  }

  const wchar_t* name_;
  CVtEvent* stopEvent_;
};

}  // namespace

int main() {
  int argc = 0;
  vt::unique_hlocal arguments(CommandLineToArgvW(GetCommandLineW(), &argc));
  auto* argv = static_cast<wchar_t**>(arguments.get());
  if (!argv || argc != 4) return ERROR_BAD_ARGUMENTS;
  const bool withStopEvent = std::wcscmp(argv[2], L"stop-event") == 0;
  g_recordPath = argv[3];

  HMODULE core = GetModuleHandleW(L"VtCore.dll");
  if (!RedirectImport(core, "SetServiceStatus", reinterpret_cast<void*>(&RecordingSetServiceStatus)) ||
      !RedirectImport(core, "RegisterServiceCtrlHandlerExW", reinterpret_cast<void*>(&RecordingRegisterHandler))) {
    return ERROR_PROC_NOT_FOUND;
  }

  CVtEvent stopEvent(true, false, nullptr);
  CVtEvent* stop = withStopEvent ? &stopEvent : nullptr;
  RecordingService service(argv[1], stop);
  return static_cast<int>(service.Run(stop, 10000, 30000));
}
