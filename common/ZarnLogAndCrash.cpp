/*
 * Starts the log and crash library for the chosen cloud: it picks that cloud's project key and
 * environment, turns crash reporting on and initialises the logger. It then installs the
 * process-wide crash hooks, keeping the previous ones in the logger, and copies the SystemInfo
 * device facts into crash fields. The logger and its configuration are library singletons held in
 * file globals. SystemInfo must already be collected, because its fields are read here.
 */
#include "common/ZarnLogAndCrash.h"

#include <string>
#include <vector>

#include "common/ZarnSystemInfo.h"
#include "common/ZarnTrace.h"
#include "logger/QueltVodidLogger.h"

namespace {

using queltcloud::logger::QueltVodidLogger;
using queltcloud::logger::QueltVodidLoggerConfiguration;

QueltVodidLogger* g_logger = nullptr;
QueltVodidLoggerConfiguration* g_configuration = nullptr;

// Converts to the ANSI code page. A result of zero or one byte (a failed conversion, or only the
// terminator) gives an empty string.
std::string ToAnsi(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::vector<char> buffer(static_cast<size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), size, nullptr, nullptr);
  return buffer.data();
}

}  // namespace

void InitLogAndCrash(DWORD cloudMode) {
  // Only mode 1 means government; 0, 2 or any other value selects the public cloud.
  const bool government = cloudMode == 1;
  g_logger = QueltVodidLogger::GetInstance();
  g_configuration = QueltVodidLoggerConfiguration::GetInstance();
  WriteLogLine(kLogInfo, kLogToFile, L"Set ravelog crash reporter cloud environment: %s",
               government ? L"gov" : L"public");
  g_configuration->setProjectKey(ToAnsi(government ? kGovernmentLogProjectKey : kPublicLogProjectKey).c_str());
  g_configuration->enableCrashReporter(true);
  // In the library's terms 0 selects the government cloud and 1 the public cloud.
  g_configuration->setVodidEnvironment(government ? queltcloud::logger::QUELTCLOUD_ENVIRONMENT_GOVERNMENT
                                                  : queltcloud::logger::QUELTCLOUD_ENVIRONMENT_PUBLIC);
  // When the library fails to start, the function returns here, so neither the crash hooks nor the
  // crash fields are set.
  if (!g_logger->initializeImplementation(g_configuration)) return;

  if (g_configuration->isEnableCrashReporter()) {
    g_logger->previousExceptionFilter = SetUnhandledExceptionFilter(GetHandleException);
    g_logger->previousPurecallHandler = _set_purecall_handler(GetHandlePureVirtualCall());
    g_logger->previousInvalidParameterHandler = _set_invalid_parameter_handler(GetHandleInvalidParameterCall());
  }

  const SystemInfo& info = SystemInfo::GetInstance();
  // Each value is a std::wstring held by value in its pair, so the table is a snapshot of
  // SystemInfo at this call. Later changes to SystemInfo don't reach the crash fields.
  const std::pair<const char*, const std::wstring> fields[] = {
      {"os", L"windows"},
      {"osVersion", info.osVersion},
      {"deviceId", info.deviceId},
      {"deviceModel", info.deviceModel},
      {"deviceManufacturer", info.deviceManufacturer},
      {"architecture", L"x64"},
      {"countryCode", info.countryCode},
      {"timeZone", info.timeZone},
      {"setupId", info.setupId},
      {"launchedId", info.launchId},
      {"processId", info.processId},
      {"appName", info.programName},
      {"appVersion", info.programVersion},
  };
  for (const auto& [key, value] : fields) g_logger->addCrashField(key, value.c_str());
}
