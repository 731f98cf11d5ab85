/*
 * Fills the process-wide SdkSettings from a JSON settings reply and maps level names to numbers
 * and back.
 */
#include "logger/SdkSettings.h"

#include <json/json.h>

#include "logger/JsonText.h"

namespace plovra::logger {

namespace {
// The index is the level number; "NONE" at 5 is what unknown names map to.
const char* const kLevelNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL", "NONE"};

bool EnableOf(const Json::Value& result, const char* member) {
  // A missing section reads as null, so its "enable" is false.
  const Json::Value& section = result.isMember(member) ? result[member] : Json::Value::nullSingleton();
  return section["enable"].asBool();
}
}  // namespace

SdkSettings& GetSdkSettings() {
  static SdkSettings* settings = new SdkSettings();  // process-wide, never destroyed
  return *settings;
}

bool ParseSettings(SdkSettings& settings, const std::string& text) {
  Json::Value root;
  if (!ParseJsonText(text, root) || !root.isObject()) return false;  // not a settings document
  try {
    // The value is discarded; the read only makes a status of an unconvertible type throw.
    root["status"].asInt();
    const Json::Value& result = root["result"];
    settings.logEnable = EnableOf(result, "log");
    settings.sessionEnable = EnableOf(result, "session");
    settings.crashEnable = EnableOf(result, "crash");
    settings.networkInsightsEnable = EnableOf(result, "networkinsights");
    const Json::Value& filter = result["filter"];
    settings.logLevelFilterEnable = filter["logLevelFilter"]["enable"].asBool();
    settings.logLevelThreshold = LevelFromName(filter["logLevelFilter"]["logLevel"].asString());
    settings.logTypeFilterEnable = filter["logTypeFilter"]["enable"].asBool();
    // Types are appended to what the settings already hold.
    for (const Json::Value& type : filter["logTypeFilter"]["logType"]) settings.logTypes.push_back(type.asString());
    settings.duplicateFilterEnable = filter["logDuplicateFilter"]["enable"].asBool();
    settings.duplicateExpiredSeconds = filter["logDuplicateFilter"]["expiredTime"].asUInt64();
  } catch (const Json::Exception&) {
    return false;  // a member of an unexpected type: what was read before it stays
  }
  return true;
}

// Levels 0 to 5 have names; any other level gives the empty text.
std::string LevelName(uint32_t level) { return level < 6 ? kLevelNames[level] : ""; }

uint32_t LevelFromName(const std::string& name) {
  for (uint32_t level = 0; level < 5; ++level) {
    // The match is exact and case-sensitive, so "info" gives 5.
    if (name == kLevelNames[level]) return level;
  }
  return 5;
}

}  // namespace plovra::logger
