/*
 * Implements the public logger object. The level methods funnel into log, which builds a NORMAL
 * record from the message, adds the common fields and then the per-call fields, and queues it
 * through the filter chain. User id and user fields live in the process-wide log queue, so every
 * record built afterwards carries them, while crash fields go to the crash report context. The
 * object itself keeps only its impl, with the initialized flag, the session flag and the text
 * buffers that the getters return.
 */
#include <type_traits>
#include <utility>

#include "logger/CrashReport.h"
#include "logger/LogQueue.h"
#include "logger/LoggerImpl.h"
#include "logger/QueltVodidLogger.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace queltcloud::logger {

namespace {

using plovra::logger::GetLogQueue;
using plovra::logger::LogRecord;

uint32_t NormalisedLevel(_QUELTCLOUD_LOGGER_LEVEL level) {
  // Levels 0 to 4 pass through; any other value, for example -1 or 9, becomes 5.
  return level >= 0 && level <= 4 ? static_cast<uint32_t>(level) : 5;
}

template <typename Message>
void WriteNormalLog(_QUELTCLOUD_LOGGER_LEVEL level, const Message& message, QueltVodidLoggerUserFields* fields) {
  QueltVodidLoggerUserFields::FieldMap extra;
  // A null or empty field set adds nothing to the record.
  if (fields && !fields->empty()) extra = fields->getMap();
  LogRecord record;
  if constexpr (std::is_same_v<Message, std::string>) {
    plovra::logger::BuildLogRecord(record, "NORMAL", NormalisedLevel(level), message);
  } else {
    plovra::logger::BuildLogRecordW(record, "NORMAL", NormalisedLevel(level), message);
  }
  plovra::logger::AddCommonFields(GetLogQueue(), "NORMAL", record);
  // Per-call fields go in after the common fields, so a call field with the same sanitised name
  // replaces a stored user field: stored "team"="a" with call field "team"="b" sends "b".
  for (const auto& [name, value] : extra) plovra::logger::AddRecordField(record, name, value);
  GetLogQueue().Add(record);
}

bool StoreUserField(const char* name, const std::wstring& value) {
  // A name refused by CheckFieldName returns false and stores nothing.
  if (!plovra::logger::CheckFieldName(name)) return false;
  // An empty value is accepted but not stored, and any earlier value under that name stays
  // unchanged.
  if (!value.empty()) GetLogQueue().userFields[name] = value;
  return true;
}

bool StoreCrashField(const char* name, const std::wstring& value) {
  if (!plovra::logger::CheckFieldName(name)) return false;
  // Unlike user fields, crash fields are stored even when the value is empty.
  plovra::logger::AddCrashFieldEntry(name, value);
  return true;
}

}  // namespace

QueltVodidLogger* QueltVodidLogger::GetInstance() {
  // A function-local static built on the first call, so every caller gets the same object.
  static QueltVodidLogger loggerInstance;
  return &loggerInstance;
}

QueltVodidLogger::QueltVodidLogger()
    : impl_(new QueltVodidLoggerImpl()),
      previousExceptionFilter(nullptr),
      previousPurecallHandler(nullptr),
      previousInvalidParameterHandler(nullptr) {
  // The flag lives on the heap apart from impl_, so it can outlive the logger object.
  impl_->sessionSent = new bool(false);
}

QueltVodidLogger::QueltVodidLogger(QueltVodidLogger&& other) noexcept
    : impl_(std::exchange(other.impl_, nullptr)),
      previousExceptionFilter(std::exchange(other.previousExceptionFilter, nullptr)),
      previousPurecallHandler(std::exchange(other.previousPurecallHandler, nullptr)),
      previousInvalidParameterHandler(std::exchange(other.previousInvalidParameterHandler, nullptr)) {}

QueltVodidLogger& QueltVodidLogger::operator=(QueltVodidLogger&& other) noexcept {
  if (this != &other) {
    // The old impl_ is freed before the other's is taken, and the moved-from object is left with a
    // null impl_.
    delete impl_;
    impl_ = std::exchange(other.impl_, nullptr);
    previousExceptionFilter = std::exchange(other.previousExceptionFilter, nullptr);
    previousPurecallHandler = std::exchange(other.previousPurecallHandler, nullptr);
    previousInvalidParameterHandler = std::exchange(other.previousInvalidParameterHandler, nullptr);
  }
  return *this;
}

// The session flag object outlives the logger: the sender may still read it at process exit.
QueltVodidLogger::~QueltVodidLogger() { delete impl_; }

void QueltVodidLogger::setCrashCallback(void (*callback)(void*), void* context) {
  auto& crash = plovra::logger::GetCrashReportContext();
  crash.crashCallback = callback;
  crash.crashCallbackContext = context;
}

void QueltVodidLogger::setUserId(const char* userId) {
  // A null id clears it; the narrow copy is kept here and the queue gets its wide form.
  impl_->narrowUserId = userId ? userId : "";
  GetLogQueue().userId = plovra::logger::AnsiToWide(impl_->narrowUserId);
}

void QueltVodidLogger::setUserId(const wchar_t* userId) {
  impl_->wideUserId = userId ? userId : L"";
  GetLogQueue().userId = impl_->wideUserId;
}

const char* QueltVodidLogger::getUserId() {
  // The returned pointer is into impl_'s narrow buffer and stays valid only until the next call
  // that rewrites that buffer.
  impl_->narrowUserId = plovra::logger::WideToNarrow(GetLogQueue().userId);
  return impl_->narrowUserId.c_str();
}

const wchar_t* QueltVodidLogger::getUserIdW() {
  impl_->wideUserId = GetLogQueue().userId;
  return impl_->wideUserId.c_str();
}

bool QueltVodidLogger::addCrashField(const char* name, const char* value) {
  return StoreCrashField(name, plovra::logger::AnsiToWide(value ? value : ""));
}
bool QueltVodidLogger::addCrashField(const char* name, const wchar_t* value) {
  return StoreCrashField(name, value ? value : L"");
}
bool QueltVodidLogger::addUserField(const char* name, const char* value) {
  return StoreUserField(name, plovra::logger::AnsiToWide(value ? value : ""));
}
bool QueltVodidLogger::addUserField(const char* name, const wchar_t* value) {
  return StoreUserField(name, value ? value : L"");
}
// A null name is ignored, and erasing a name that is not present does nothing.
void QueltVodidLogger::removeUserField(const char* name) {
  if (name) GetLogQueue().userFields.erase(name);
}
void QueltVodidLogger::clearUserFileds() { GetLogQueue().userFields.clear(); }

void QueltVodidLogger::log(_QUELTCLOUD_LOGGER_LEVEL level, const char* message, QueltVodidLoggerUserFields* fields) {
  WriteNormalLog(level, std::string(message ? message : ""), fields);
}
void QueltVodidLogger::log(_QUELTCLOUD_LOGGER_LEVEL level, const wchar_t* message, QueltVodidLoggerUserFields* fields) {
  WriteNormalLog(level, std::wstring(message ? message : L""), fields);
}

// Defines the char and wchar_t member for each level; both forward to log with that level.
#define QUELTVODID_LEVEL_MEMBERS(member, level)                                                  \
  void QueltVodidLogger::member(const char* message, QueltVodidLoggerUserFields* fields) {      \
    log(level, message, fields);                                                                 \
  }                                                                                              \
  void QueltVodidLogger::member(const wchar_t* message, QueltVodidLoggerUserFields* fields) {   \
    log(level, message, fields);                                                                 \
  }
QUELTVODID_LEVEL_MEMBERS(debug, QUELTCLOUD_LOGGER_LEVEL_DEBUG)
QUELTVODID_LEVEL_MEMBERS(info, QUELTCLOUD_LOGGER_LEVEL_INFO)
QUELTVODID_LEVEL_MEMBERS(warn, QUELTCLOUD_LOGGER_LEVEL_WARN)
QUELTVODID_LEVEL_MEMBERS(error, QUELTCLOUD_LOGGER_LEVEL_ERROR)
QUELTVODID_LEVEL_MEMBERS(fatal, QUELTCLOUD_LOGGER_LEVEL_FATAL)
#undef QUELTVODID_LEVEL_MEMBERS

}  // namespace queltcloud::logger
