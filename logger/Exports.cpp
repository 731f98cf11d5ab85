/*
 * Plain C entry points through which a host gets the logger's singletons and the crash handlers to
 * install itself, and later puts back the handlers that were in place before.
 */
#include <exception>

#include "logger/CrashHandler.h"
#include "logger/QueltVodidLogger.h"

using queltcloud::logger::QueltVodidLogger;

extern "C" {

QueltVodidLogger* GetQueltVodidLogger() { return QueltVodidLogger::GetInstance(); }

queltcloud::logger::QueltVodidLoggerConfiguration* GetQueltVodidLoggerConfiguration() {
  return queltcloud::logger::QueltVodidLoggerConfiguration::GetInstance();
}

queltcloud::logger::QueltVodidLoggerUserFields* CreateQueltVodidLoggerUserFields() {
  return queltcloud::logger::QueltVodidLoggerUserFields::GetInstance();
}

void DestroyQueltVodidLogger() {
  QueltVodidLogger* logger = QueltVodidLogger::GetInstance();
  // Restores the unhandled-exception, pure-virtual-call and invalid-parameter handlers that the
  // logger object saved.
  SetUnhandledExceptionFilter(logger->previousExceptionFilter);
  _set_purecall_handler(logger->previousPurecallHandler);
  _set_invalid_parameter_handler(logger->previousInvalidParameterHandler);
}

// A forwarding wrapper, so the exported function itself can be handed to
// SetUnhandledExceptionFilter.
LONG WINAPI GetHandleException(EXCEPTION_POINTERS* exception) { return plovra::logger::HandleException(exception); }

_purecall_handler GetHandlePureVirtualCall() { return &plovra::logger::HandlePureVirtualCall; }

_invalid_parameter_handler GetHandleInvalidParameterCall() { return &plovra::logger::HandleInvalidParameter; }

void (*GetHandleTerminateCall())() { return &plovra::logger::TerminateHandler; }

void (*GetHandlUnexpectedCall())() { return &plovra::logger::UnexpectedHandler; }
}
