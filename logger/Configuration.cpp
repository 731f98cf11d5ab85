/*
 * Keeps the logger's settings in one process-wide object whose heap record holds fixed 256-byte
 * text fields, flags, zone, environment and per-language crash reporter messages. Setters copy
 * into the record. getProjectVersion fills an empty version from the running program's file
 * version when it is read. Each message that is set rewrites the project key's crash message file
 * from all stored messages.
 */
#include <json/json.h>

#include <cstring>
#include <utility>
#include <vector>

#include "logger/ConfigurationRecord.h"
#include "logger/SdkFiles.h"

namespace plovra::logger {

void FillProjectVersion(char (&projectVersion)[256]) {
  // A version already set, by setProjectVersion or an earlier fill, is never replaced.
  if (projectVersion[0] != '\0') return;
  wchar_t path[260] = {};
  if (!GetModuleFileNameW(nullptr, path, 260)) return;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) return;
  _snprintf_s(projectVersion, 256, _TRUNCATE, "%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS),
              LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
}

}  // namespace plovra::logger

namespace queltcloud::logger {

namespace {

void CopyBounded(char (&field)[256], const char* text) {
  // Because the field is cleared first, a null text leaves it empty. strncpy_s with _TRUNCATE cuts
  // longer text at 255 characters, so the field stays terminated.
  std::memset(field, 0, sizeof(field));
  if (text) strncpy_s(field, sizeof(field), text, _TRUNCATE);
}

void WriteCrashReporterMessages(const QueltVodidLoggerConfigurationRecord& record) {
  std::string text;
  // With no messages an empty text is written. Otherwise only English and Korean messages become
  // the "EN" and "KR" keys of the JSON text, and other languages are left out.
  if (!record.crashReporterMessages.empty()) {
    Json::Value messages;  // stays null when no language has a key
    for (const auto& [language, message] : record.crashReporterMessages) {
      if (language == QUELTCLOUD_LANGUAGE_TYPE_EN) messages["EN"] = plovra::logger::WideToNarrow(message);
      if (language == QUELTCLOUD_LANGUAGE_TYPE_KR) messages["KR"] = plovra::logger::WideToNarrow(message);
    }
    Json::FastWriter writer;
    text = writer.write(messages);
  }
  plovra::logger::WriteCrashMessageFile(record.projectKey, text);
}

}  // namespace

QueltVodidLoggerConfiguration* QueltVodidLoggerConfiguration::GetInstance() {
  // Built on the first call and shared by every caller for the rest of the process.
  static QueltVodidLoggerConfiguration configurationInstance;
  return &configurationInstance;
}

QueltVodidLoggerConfiguration::QueltVodidLoggerConfiguration() : record_(new QueltVodidLoggerConfigurationRecord()) {}

// The moved-from object keeps a null record, and deleting null in its destructor does nothing.
QueltVodidLoggerConfiguration::QueltVodidLoggerConfiguration(QueltVodidLoggerConfiguration&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)) {}

QueltVodidLoggerConfiguration& QueltVodidLoggerConfiguration::operator=(QueltVodidLoggerConfiguration&& other) noexcept {
  if (this != &other) {
    delete record_;
    record_ = std::exchange(other.record_, nullptr);
  }
  return *this;
}

QueltVodidLoggerConfiguration::~QueltVodidLoggerConfiguration() { delete record_; }

void QueltVodidLoggerConfiguration::setProjectVersion(const char* version) { CopyBounded(record_->projectVersion, version); }
void QueltVodidLoggerConfiguration::setProjectKey(const char* key) { CopyBounded(record_->projectKey, key); }
const char* QueltVodidLoggerConfiguration::getProjectKey() { return record_->projectKey; }

const char* QueltVodidLoggerConfiguration::getProjectVersion() {
  // Reading can change the record: an empty version is filled before it is returned.
  plovra::logger::FillProjectVersion(record_->projectVersion);
  return record_->projectVersion;
}

void QueltVodidLoggerConfiguration::setServiceZone(_QUELTCLOUD_SERVICE_ZONE zone) { record_->serviceZone = zone; }
_QUELTCLOUD_SERVICE_ZONE QueltVodidLoggerConfiguration::getServiceZone() {
  return static_cast<_QUELTCLOUD_SERVICE_ZONE>(record_->serviceZone);
}
void QueltVodidLoggerConfiguration::setVodidEnvironment(_QUELTCLOUD_ENVIRONMENT environment) {
  record_->vodidEnvironment = environment;
}
_QUELTCLOUD_ENVIRONMENT QueltVodidLoggerConfiguration::getVodidEnvironment() {
  return static_cast<_QUELTCLOUD_ENVIRONMENT>(record_->vodidEnvironment);
}

void QueltVodidLoggerConfiguration::enableCrashReporter(bool enable) { record_->enableCrashReporter = enable; }
// The enable-named getter and the is-named getter read the same field.
bool QueltVodidLoggerConfiguration::enableCrashReporter() { return record_->enableCrashReporter; }
bool QueltVodidLoggerConfiguration::isEnableCrashReporter() { return record_->enableCrashReporter; }
void QueltVodidLoggerConfiguration::enableCrashSilenceMode(bool enable) { record_->enableCrashSilenceMode = enable; }
bool QueltVodidLoggerConfiguration::enableCrashSilenceMode() { return record_->enableCrashSilenceMode; }
bool QueltVodidLoggerConfiguration::isEnableCrashSilenceMode() { return record_->enableCrashSilenceMode; }
void QueltVodidLoggerConfiguration::enableApplyGDPR(bool enable) { record_->enableApplyGDPR = enable; }
bool QueltVodidLoggerConfiguration::enableApplyGDPR() { return record_->enableApplyGDPR; }
bool QueltVodidLoggerConfiguration::isEnableApplyGDPR() { return record_->enableApplyGDPR; }
void QueltVodidLoggerConfiguration::exposeExternalCrashReporterUI(bool expose) {
  record_->exposeExternalCrashReporterUI = expose;
}
bool QueltVodidLoggerConfiguration::isExposeExternalCrashReporterUI() { return record_->exposeExternalCrashReporterUI; }

void QueltVodidLoggerConfiguration::setExternalCrashReporterMessage(_QUELTCLOUD_LANGUAGE_TYPE language,
                                                                    const wchar_t* message) {
  // A null message is stored as empty text. Setting a language again replaces its message, and the
  // file is rewritten from every stored message each time.
  record_->crashReporterMessages[language] = message ? message : L"";
  WriteCrashReporterMessages(*record_);
}

}  // namespace queltcloud::logger
