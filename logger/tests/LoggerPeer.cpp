// Test peer: a host program of QueltVodidLogger.dll, run by the tests as a child process.
//   QueltVodidLoggerPeer.exe <mode> <projectKey> <environment> <silence 0|1>
// It sets the library up as the host programs do (crash hooks included), adds a crash field
// and a crash callback (which leaves "crash-callback.txt" in %TMP%), then by mode:
//   av, purecall, invalidparam, terminate   crashes that way
//   start                                   waits (bounded) until the resend of earlier
//                                           crashes emptied the dump folder; exit 0 when it did
// Exit code 10: the library refused to initialise.
#include <windows.h>

#include <exception>
#include <string>

#include "logger/QueltVodidLogger.h"

using namespace queltcloud::logger;

namespace {

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

void MarkCrashCallback(void*) {
  HANDLE file = CreateFileW((TempFolder() + L"crash-callback.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool DumpFolderHasDumps(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*.dmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

int WaitForResend(const std::string& key) {
  const std::wstring folder = TempFolder() + L"Ravelog\\" + std::wstring(key.begin(), key.end()) + L"\\dmpfile";
  HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (DumpFolderHasDumps(folder) && GetTickCount64() < deadline) {
    if (change == INVALID_HANDLE_VALUE) break;
    WaitForSingleObject(change, 1000);
    FindNextChangeNotification(change);
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  return DumpFolderHasDumps(folder) ? 1 : 0;
}



// The C runtime under Wine calls neither handler (and mingw's _set_purecall_handler keeps
// nothing; g++ sends pure virtual calls to libstdc++, which ends in std::terminate), so the
// peer dispatches as the Microsoft C runtime does: a pure virtual call reaches the installed
// purecall handler, a bad argument to a checked CRT function reaches the installed
// invalid-parameter handler.
_purecall_handler g_purecallHandler = nullptr;

_purecall_handler InstallPurecallHandler(_purecall_handler handler) {
  g_purecallHandler = handler;
  return _set_purecall_handler(handler);
}

void CallPurecallHandler() {
  if (g_purecallHandler) g_purecallHandler();
}

void CallInvalidParameterHandler() {
  if (_invalid_parameter_handler handler = _get_invalid_parameter_handler()) {
    handler(L"buffer != nullptr", L"peer_copy", L"peer.cpp", 42, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string mode = argv[1];
  const std::string key = argv[2];
  QueltVodidLogger* logger = QueltVodidLogger::GetInstance();
  QueltVodidLoggerConfiguration* config = QueltVodidLoggerConfiguration::GetInstance();
  config->setProjectKey(key.c_str());
  config->setProjectVersion("3.1.0.0");
  config->enableCrashReporter(true);
  config->setVodidEnvironment(static_cast<_QUELTCLOUD_ENVIRONMENT>(atoi(argv[3])));
  config->enableCrashSilenceMode(argv[4][0] == '1');
  if (!logger->initializeImplementation(config)) return 10;
  if (config->isEnableCrashReporter()) {
    logger->previousExceptionFilter = SetUnhandledExceptionFilter(GetHandleException);
    logger->previousPurecallHandler = InstallPurecallHandler(GetHandlePureVirtualCall());
    logger->previousInvalidParameterHandler = _set_invalid_parameter_handler(GetHandleInvalidParameterCall());
    std::set_terminate(GetHandleTerminateCall());
  }
  logger->addCrashField("peerField", L"peer value");
  logger->setCrashCallback(&MarkCrashCallback, nullptr);

  if (mode == "start") return WaitForResend(key);
  if (mode == "av") {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  if (mode == "purecall") CallPurecallHandler();
  if (mode == "invalidparam") CallInvalidParameterHandler();
  if (mode == "terminate") std::terminate();
  return 3;
}
