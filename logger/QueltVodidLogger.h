// Public interface of QueltVodidLogger.dll, the log and crash reporting library that the host
// programs link. Three process-wide objects: the logger, its configuration and a set of user
// fields, plus C entry points for the singletons and the crash hooks.
//
// Typical host set-up:
//   auto* logger = queltcloud::logger::QueltVodidLogger::GetInstance();
//   auto* config = queltcloud::logger::QueltVodidLoggerConfiguration::GetInstance();
//   config->setProjectKey("projectKey");
//   config->enableCrashReporter(true);
//   config->setVodidEnvironment(queltcloud::logger::QUELTCLOUD_ENVIRONMENT_PUBLIC);
//   if (logger->initializeImplementation(config) && config->isEnableCrashReporter()) {
//     logger->previousExceptionFilter = SetUnhandledExceptionFilter(GetHandleException);
//     logger->previousPurecallHandler = _set_purecall_handler(GetHandlePureVirtualCall());
//     logger->previousInvalidParameterHandler =
//         _set_invalid_parameter_handler(GetHandleInvalidParameterCall());
//   }
//   logger->addCrashField("os", L"windows");
//   logger->info("started", nullptr);
//
// The collector's addresses can be replaced per process (see logger/Endpoints.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#if defined(QUELTVODIDLOGGER_STATIC)
#define QUELTVODIDLOGGER_API
#elif defined(QUELTVODIDLOGGER_BUILDING)
#define QUELTVODIDLOGGER_API __declspec(dllexport)
#else
#define QUELTVODIDLOGGER_API __declspec(dllimport)
#endif

namespace queltcloud::logger {

enum _QUELTCLOUD_LOGGER_LEVEL : int32_t {
  QUELTCLOUD_LOGGER_LEVEL_DEBUG = 0,
  QUELTCLOUD_LOGGER_LEVEL_INFO = 1,
  QUELTCLOUD_LOGGER_LEVEL_WARN = 2,
  QUELTCLOUD_LOGGER_LEVEL_ERROR = 3,
  QUELTCLOUD_LOGGER_LEVEL_FATAL = 4,
};

// 0 selects the government cloud; 1, and any other value, the public cloud.
enum _QUELTCLOUD_ENVIRONMENT : int32_t {
  QUELTCLOUD_ENVIRONMENT_GOVERNMENT = 0,
  QUELTCLOUD_ENVIRONMENT_PUBLIC = 1,
};

enum _QUELTCLOUD_SERVICE_ZONE : int32_t {
  QUELTCLOUD_SERVICE_ZONE_ALPHA = 0,
  QUELTCLOUD_SERVICE_ZONE_BETA = 1,
  QUELTCLOUD_SERVICE_ZONE_REAL = 2,
};

// Languages of the outside crash reporter's texts.
enum _QUELTCLOUD_LANGUAGE_TYPE : int32_t {
  QUELTCLOUD_LANGUAGE_TYPE_EN = 1,
  QUELTCLOUD_LANGUAGE_TYPE_KR = 2,
};

class QueltVodidLoggerImpl;
struct QueltVodidLoggerConfigurationRecord;

// What a host fills before it initialises the logger; read when the logger initialises.
class QUELTVODIDLOGGER_API QueltVodidLoggerConfiguration {
 public:
  static QueltVodidLoggerConfiguration* GetInstance();

  QueltVodidLoggerConfiguration();
  QueltVodidLoggerConfiguration(QueltVodidLoggerConfiguration&& other) noexcept;
  QueltVodidLoggerConfiguration& operator=(QueltVodidLoggerConfiguration&& other) noexcept;
  QueltVodidLoggerConfiguration(const QueltVodidLoggerConfiguration&) = delete;
  QueltVodidLoggerConfiguration& operator=(const QueltVodidLoggerConfiguration&) = delete;
  ~QueltVodidLoggerConfiguration();

  void setProjectVersion(const char* version);
  void setProjectKey(const char* key);
  const char* getProjectKey();
  // Filled from the host program's file version when empty.
  const char* getProjectVersion();
  void setServiceZone(_QUELTCLOUD_SERVICE_ZONE zone);
  _QUELTCLOUD_SERVICE_ZONE getServiceZone();
  void setVodidEnvironment(_QUELTCLOUD_ENVIRONMENT environment);
  _QUELTCLOUD_ENVIRONMENT getVodidEnvironment();
  void enableCrashReporter(bool enable);
  bool enableCrashReporter();
  bool isEnableCrashReporter();
  void enableCrashSilenceMode(bool enable);
  bool enableCrashSilenceMode();
  bool isEnableCrashSilenceMode();
  void enableApplyGDPR(bool enable);
  bool enableApplyGDPR();
  bool isEnableApplyGDPR();
  void exposeExternalCrashReporterUI(bool expose);
  bool isExposeExternalCrashReporterUI();
  // Sets the language's text and writes "crashlogmessage.dat" at once.
  void setExternalCrashReporterMessage(_QUELTCLOUD_LANGUAGE_TYPE language, const wchar_t* message);

 private:
  QueltVodidLoggerConfigurationRecord* record_;
};

// Extra fields passed with one log call.
class QUELTVODIDLOGGER_API QueltVodidLoggerUserFields {
 public:
  using FieldMap = std::map<std::string, std::wstring>;

  static QueltVodidLoggerUserFields* GetInstance();

  QueltVodidLoggerUserFields();
  QueltVodidLoggerUserFields(QueltVodidLoggerUserFields&& other) noexcept;
  QueltVodidLoggerUserFields& operator=(QueltVodidLoggerUserFields&& other) noexcept;
  QueltVodidLoggerUserFields(const QueltVodidLoggerUserFields&) = delete;
  QueltVodidLoggerUserFields& operator=(const QueltVodidLoggerUserFields&) = delete;
  ~QueltVodidLoggerUserFields();

  // False for a name that is not a letter followed by letters, digits, '-' or '_'.
  // A name already present keeps its first value.
  bool insert(const char* name, const char* value);
  bool insert(const char* name, const wchar_t* value);
  void erase(const char* name);
  bool find(const char* name);
  int32_t size();
  bool empty();
  void clear();
  FieldMap& getMap();

 private:
  FieldMap* fields_;
};

class QUELTVODIDLOGGER_API QueltVodidLogger {
 public:
  static QueltVodidLogger* GetInstance();

  QueltVodidLogger();
  QueltVodidLogger(QueltVodidLogger&& other) noexcept;
  QueltVodidLogger& operator=(QueltVodidLogger&& other) noexcept;
  QueltVodidLogger(const QueltVodidLogger&) = delete;
  QueltVodidLogger& operator=(const QueltVodidLogger&) = delete;
  ~QueltVodidLogger();

  // Starts the logger from the configuration; succeeds once per process. Failures write a
  // debug-output line beginning with a five-digit code and set the last error.
  bool initializeImplementation(QueltVodidLoggerConfiguration* configuration);

  void setCrashCallback(void (*callback)(void*), void* context);
  void setUserId(const char* userId);
  void setUserId(const wchar_t* userId);
  // Valid until the next call.
  const char* getUserId();
  const wchar_t* getUserIdW();
  bool addCrashField(const char* name, const char* value);
  bool addCrashField(const char* name, const wchar_t* value);
  bool addUserField(const char* name, const char* value);
  bool addUserField(const char* name, const wchar_t* value);
  void removeUserField(const char* name);
  void clearUserFileds();

  void log(_QUELTCLOUD_LOGGER_LEVEL level, const char* message, QueltVodidLoggerUserFields* fields);
  void log(_QUELTCLOUD_LOGGER_LEVEL level, const wchar_t* message, QueltVodidLoggerUserFields* fields);
  void debug(const char* message, QueltVodidLoggerUserFields* fields);
  void debug(const wchar_t* message, QueltVodidLoggerUserFields* fields);
  void info(const char* message, QueltVodidLoggerUserFields* fields);
  void info(const wchar_t* message, QueltVodidLoggerUserFields* fields);
  void warn(const char* message, QueltVodidLoggerUserFields* fields);
  void warn(const wchar_t* message, QueltVodidLoggerUserFields* fields);
  void error(const char* message, QueltVodidLoggerUserFields* fields);
  void error(const wchar_t* message, QueltVodidLoggerUserFields* fields);
  void fatal(const char* message, QueltVodidLoggerUserFields* fields);
  void fatal(const wchar_t* message, QueltVodidLoggerUserFields* fields);

 private:
  QueltVodidLoggerImpl* impl_;

 public:
  // The handlers in force before the host installed the library's hooks. The host writes
  // them; DestroyQueltVodidLogger puts them back. Their place in the object is fixed.
  LPTOP_LEVEL_EXCEPTION_FILTER previousExceptionFilter;
  _purecall_handler previousPurecallHandler;
  _invalid_parameter_handler previousInvalidParameterHandler;
};

}  // namespace queltcloud::logger

extern "C" {
QUELTVODIDLOGGER_API queltcloud::logger::QueltVodidLogger* GetQueltVodidLogger();
QUELTVODIDLOGGER_API queltcloud::logger::QueltVodidLoggerConfiguration* GetQueltVodidLoggerConfiguration();
// Every call returns the same process-wide object.
QUELTVODIDLOGGER_API queltcloud::logger::QueltVodidLoggerUserFields* CreateQueltVodidLoggerUserFields();
// Restores the three handlers the host kept in the logger; stops and frees nothing.
QUELTVODIDLOGGER_API void DestroyQueltVodidLogger();
// The unhandled-exception filter itself.
QUELTVODIDLOGGER_API LONG WINAPI GetHandleException(EXCEPTION_POINTERS* exception);
QUELTVODIDLOGGER_API _purecall_handler GetHandlePureVirtualCall();
QUELTVODIDLOGGER_API _invalid_parameter_handler GetHandleInvalidParameterCall();
QUELTVODIDLOGGER_API void (*GetHandleTerminateCall())();
QUELTVODIDLOGGER_API void (*GetHandlUnexpectedCall())();
}
