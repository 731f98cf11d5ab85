/*
 * Turns the public configuration into the internal one, checks it, and then sets up the
 * process-wide pieces in order. The log queue and usage audit get the project data, and the
 * settings get their URL and flags, with a download only in the public environment. Then the SDK
 * log switch is read, the sender thread starts, and crash reporting and the one session record
 * follow. Every refusal goes through Fail, which writes a numbered line to the debugger and leaves
 * a chosen last error. The initialized flag is taken only from InitializeLogger's result, so a
 * refused call can be repeated with a corrected configuration.
 */
#include <cstring>

#include "logger/ConfigurationRecord.h"
#include "logger/CrashReport.h"
#include "logger/Endpoints.h"
#include "logger/LogQueue.h"
#include "logger/LogSender.h"
#include "logger/LoggerImpl.h"
#include "logger/QueltVodidLogger.h"
#include "logger/SdkFiles.h"
#include "logger/SdkSettings.h"
#include "logger/SettingsDownload.h"
#include "logger/UsageAudit.h"

namespace plovra::logger {

namespace {

// The configuration with internal meanings: zone 0 alpha, 1 beta, 2 real; environment
// 0 public, 1 government.
struct InternalConfiguration {
  char projectVersion[256] = {};
  char projectKey[256] = {};
  bool enableCrashReporter = true;
  bool enableCrashSilenceMode = true;
  bool exposeExternalCrashReporterUI = false;
  bool enableApplyGDPR = false;
  uint32_t serviceZone = 2;
  uint32_t environment = 0;
};

// Sets the last error just before returning false, so each check can end with return Fail(...) and
// the caller reads the code chosen here.
bool Fail(const wchar_t* line, DWORD lastError) {
  OutputDebugStringW(line);
  SetLastError(lastError);
  return false;
}

void SendSessionLog() {
  LogRecord record;
  // Level 5 is handed to LevelName as is; the record goes through Add, so the filter chain can
  // still drop it.
  BuildLogRecord(record, "SESSION", 5, "SESSION");
  AddCommonFields(GetLogQueue(), "SESSION", record);
  GetLogQueue().Add(record);
}

// callerError: the last error as the host left it, which some refusals hand back unchanged.
bool InitializeLogger(bool* sessionSent, InternalConfiguration& config, DWORD callerError) {
  // The key is copied first; the version is checked only after FillProjectVersion has had its
  // chance to write the buffer.
  const std::string projectKey = config.projectKey;
  FillProjectVersion(config.projectVersion);
  if (config.projectVersion[0] == '\0') {
    return Fail(L"20002 : ProjectVersion is null or empty string!!", ERROR_INVALID_PARAMETER);
  }
  // In the government environment only zone 2 is accepted: zones 0 and 1 are refused with the
  // host's own last error put back, and any other value with ERROR_INVALID_PARAMETER.
  if (config.environment == 1) {
    if (config.serviceZone == 0 || config.serviceZone == 1) {
      return Fail(L"20003 : ServiceZone is not support in goverment cloud.", callerError);
    }
    if (config.serviceZone != 2) {
      return Fail(L"20003 : ServiceZone is missing!! (serviceZone is a strange value!!", ERROR_INVALID_PARAMETER);
    }
  } else if (config.environment != 0) {
    return Fail(L"20004 : VodidEnvironment is missing!! (vodidEnvironment is a strange value!!",
                ERROR_INVALID_PARAMETER);
  } else if (config.serviceZone > 2) {
    return Fail(L"20003 : ServiceZone is missing!! (serviceZone is a strange value!!", ERROR_INVALID_PARAMETER);
  }
  // Endpoints and the log URL are derived only once both environment and zone have passed the
  // checks.
  const Endpoints endpoints = EndpointsFor(config.environment, config.serviceZone);
  const std::string logUrl = BuildLogUrl(endpoints.apiBase);

  LogQueue& queue = GetLogQueue();
  queue.projectKey = projectKey;
  queue.projectVersion = config.projectVersion;
  queue.serviceZone = config.serviceZone;
  queue.cloudEnvironment = config.environment;

  PlovraLoggerUsageAudit& audit = GetUsageAudit();
  audit.hostProjectKey = projectKey;
  audit.usageProjectKey = kUsageProjectKey;
  audit.projectVersion = config.projectVersion;
  audit.serviceZone = config.serviceZone;
  audit.cloudEnvironment = config.environment;

  SdkSettings& settings = GetSdkSettings();
  settings.projectKey = projectKey;
  // The settings download runs only in the public environment; the host's flags are written into
  // the settings after that call.
  if (config.environment == 0) {
    settings.settingsUrl = BuildSettingsUrl(endpoints.settingsBase, projectKey);
    DownloadSettings(settings);
  }
  settings.cloudEnvironment = config.environment;
  settings.crashSilenceMode = config.enableCrashSilenceMode;
  settings.exposeExternalCrashReporterUI = config.exposeExternalCrashReporterUI;
  settings.applyGdpr = config.enableApplyGDPR;

  SetSdkLogEnabled(ReadSdkLogSwitch());

  PlovraLoggerLogSender& sender = GetLogSender();
  sender.SetLogUrl(logUrl);
  sender.Start();

  // The session record is sent only when crash reporting is enabled, and at most once per logger
  // object through the heap flag behind sessionSent.
  if (config.enableCrashReporter) {
    StartCrashReporting();
    if (!*sessionSent) {
      SendSessionLog();
      *sessionSent = true;
    }
  }

  // Government deployments never send the usage record; elsewhere it is sent whenever
  // CheckAndStoreAppVersion returns false.
  if (audit.cloudEnvironment != 1 && !audit.CheckAndStoreAppVersion()) {
    audit.SendUsageLog("sdk-audit", "Quelt Vodid SDK(windows) usage log.");
  }
  return true;
}

}  // namespace

}  // namespace plovra::logger

namespace queltcloud::logger {

bool QueltVodidLogger::initializeImplementation(QueltVodidLoggerConfiguration* configuration) {
  using plovra::logger::Fail;
  // Read before any other call, so the zone refusal can hand back the value the host left.
  const DWORD callerError = GetLastError();
  if (impl_->initialized) return Fail(L"20000 : QueltVodidLogger is already initalized!!", ERROR_ALREADY_INITIALIZED);
  // Either a null configuration or an empty key is refused before anything is copied.
  if (!configuration || configuration->getProjectKey()[0] == '\0') {
    return Fail(L"20002 : ProjectKey is null or empty string!!", ERROR_INVALID_PARAMETER);
  }
  plovra::logger::InternalConfiguration internal;
  // _TRUNCATE cuts texts longer than 255 characters so they fit the 256-byte buffers, instead of
  // failing.
  strncpy_s(internal.projectKey, configuration->getProjectKey(), _TRUNCATE);
  strncpy_s(internal.projectVersion, configuration->getProjectVersion(), _TRUNCATE);
  const int32_t zone = configuration->getServiceZone();
  // Out-of-range zones become 0. For example, zone 7 in the government environment then meets the
  // zone 0 refusal rather than the strange-value one.
  internal.serviceZone = zone >= 0 && zone <= 2 ? static_cast<uint32_t>(zone) : 0;
  // Any environment value other than the government constant counts as public (0).
  internal.environment = configuration->getVodidEnvironment() == QUELTCLOUD_ENVIRONMENT_GOVERNMENT ? 1 : 0;
  internal.enableCrashReporter = configuration->isEnableCrashReporter();
  internal.enableCrashSilenceMode = configuration->isEnableCrashSilenceMode();
  internal.exposeExternalCrashReporterUI = configuration->isExposeExternalCrashReporterUI();
  internal.enableApplyGDPR = configuration->isEnableApplyGDPR();
  impl_->initialized = plovra::logger::InitializeLogger(impl_->sessionSent, internal, callerError);
  return impl_->initialized;
}

}  // namespace queltcloud::logger
