// Synchronous WinINet exchange with the log collector and the settings endpoint: one session,
// one connection, one request per call, TLS for posts, results as HRESULT-style codes (0 or
// more success). Also judges the collector's reply envelope
// {"header":{"isSuccessful":..,"resultCode":..,"resultMessage":..}}.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>

#include "logger/LogRecord.h"
#include "logger/PlovraMemoryStream.h"

namespace plovra::logger {

class IPlovraErrorCallback {
 public:
  virtual ~IPlovraErrorCallback() = default;
  // A reply other than 200 arrived; body holds its content.
  virtual void OnError(uint32_t statusCode, PlovraMemoryStream* body, uint64_t context) = 0;
};

// Keeps the body of a failed reply (bounded) so the caller can judge it.
class PlovraRequest : public IPlovraErrorCallback {
 public:
  void OnError(uint32_t statusCode, PlovraMemoryStream* body, uint64_t context) override;
  const std::string& ErrorText() const { return errorText_; }

 private:
  std::string errorText_;
};

constexpr int32_t kHttpEFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kHttpNotFound = static_cast<int32_t>(0x80070002);
constexpr int32_t kHttpConflict = static_cast<int32_t>(0x800700B7);

// POSTs body's bytes (TLS always); on status 200 the reply lands in response.
int32_t HttpPost(const std::wstring& url, IPlovraErrorCallback* errorCallback, PlovraMemoryStream* body,
                 PlovraMemoryStream* response);
// GETs the URL (TLS by its scheme), decoding compressed replies.
int32_t HttpGet(const std::wstring& url, IPlovraErrorCallback* errorCallback, PlovraMemoryStream* response);

// Posts one record as JSON: 0 delivered, negative not delivered.
int32_t SendRecord(const std::string& url, const LogRecord& record);
// Posts JSON text and judges the reply as SendRecord does.
int32_t SendJsonText(const std::string& url, const std::string& json);

// Judge of a 200 reply: a body that is not JSON counts as delivered.
bool ParseResponse(const std::string& text);
// Judge of a non-200 reply: true only when its header says isSuccessful.
bool ParseErrorResponse(const std::string& text);
// Inverse of SerializeRecord for stored crash records: scalar members become text.
bool ParseRecordText(const std::string& text, LogRecord& record);

// Failure line of a send that did not get through, into the library's own log.
void LogHttpFailure(HINTERNET request, const std::string& text);
// "(<last error>)<system message>".
std::string LastErrorText();

}  // namespace plovra::logger
