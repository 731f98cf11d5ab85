// The configuration's private record and the helper that fills an empty project version from
// the host program's file version.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "logger/QueltVodidLogger.h"

namespace queltcloud::logger {

struct QueltVodidLoggerConfigurationRecord {
  char projectVersion[256] = {};
  char projectKey[256] = {};
  bool enableCrashReporter = true;
  bool enableCrashSilenceMode = true;
  bool exposeExternalCrashReporterUI = false;
  bool enableApplyGDPR = false;
  int32_t serviceZone = QUELTCLOUD_SERVICE_ZONE_REAL;
  int32_t vodidEnvironment = QUELTCLOUD_ENVIRONMENT_PUBLIC;
  std::map<int32_t, std::wstring> crashReporterMessages;
};

}  // namespace queltcloud::logger

namespace plovra::logger {

// Writes "major.minor.build.revision" of the host program's file version into an empty
// 256-byte field; leaves it empty when the program has no version resource.
void FillProjectVersion(char (&projectVersion)[256]);

}  // namespace plovra::logger
