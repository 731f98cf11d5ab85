/*
 * Posts JSON records to the collector and fetches its settings over WinINet, then judges the
 * reply. Each HttpPost or HttpGet builds its own HttpSession: it opens a session, OpenRequest
 * cracks the URL and opens connection and request, the request is sent, and FinishRequest reads
 * the status. A 200 reply is copied into the caller's stream, while any other reply's body goes to
 * the error callback. MapResult turns the outcome into the module's result codes, and SendJsonText
 * couples HttpPost with PlovraRequest as error callback and with the JSON reply parsers.
 */
#include "logger/HttpTransport.h"

#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "core/VtError.h"
#include "core/VtString.h"
#include "logger/InternetHandle.h"
#include "logger/JsonText.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

namespace {

constexpr wchar_t kUserAgent[] =
    L"Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/63.0.3239.132 Safari/537.36 QueltVodidSDK";
constexpr wchar_t kHeaders[] = L"Content-Type: application/json";
constexpr DWORD kTimeoutMs = 5000;
constexpr size_t kMaxErrorText = 64 * 1024;  // a failed reply's body kept for judging

// Per-call WinINet state; the owners close request, connection, then session.
struct HttpSession {
  // Starts at 500, so a call that fails before any status is read is mapped by MapResult as a
  // general failure.
  DWORD statusCode = 500;
  unique_hinternet session;
  unique_hinternet connection;
  unique_hinternet request;
  PlovraMemoryStream* response = nullptr;
  IPlovraErrorCallback* errorCallback = nullptr;
  uint64_t context = 0;

  ~HttpSession() {
    request.reset();
    connection.reset();
    session.reset();
  }
};

void SetTimeout(HINTERNET handle, DWORD option) {
  DWORD value = kTimeoutMs;
  InternetSetOptionW(handle, option, &value, sizeof(value));
}

// Reads the reply body into the stream; never writes when the stream could not grow.
int32_t ReadResponse(HINTERNET request, PlovraMemoryStream& stream) {
  DWORD contentLength = 0;
  DWORD length = sizeof(contentLength);
  const bool known = HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &contentLength,
                                    &length, nullptr);
  // Reserves the announced length, capped just under the int32_t limit, or 4096 bytes when the
  // server sent none; a failed reservation returns E_OUTOFMEMORY before anything is read.
  if (!stream.Reserve(known ? static_cast<int32_t>(std::min<DWORD>(contentLength, 0x7FFFFFF0)) : 4096)) {
    return static_cast<int32_t>(E_OUTOFMEMORY);
  }
  int32_t total = 0;
  DWORD available = 0;
  SetLastError(0);
  while (InternetQueryDataAvailable(request, &available, 0, 0)) {
    // The stream grows to hold what is already read plus what is now available, so the new bytes
    // land at buffer + total after the earlier ones.
    char* buffer = stream.Reserve(total + static_cast<int32_t>(available));
    if (!buffer) return static_cast<int32_t>(E_OUTOFMEMORY);
    DWORD read = 0;
    if (!InternetReadFile(request, buffer + total, available, &read)) break;
    // A read of zero bytes marks the end of the body and is the normal success return.
    if (read == 0) return 0;
    total += static_cast<int32_t>(read);
    stream.SetSize(std::min(stream.Capacity(), total));
  }
  // Reached only when querying or reading fails, so the result is the last WinINet error as an
  // HRESULT.
  return VtHresultFromLastError();
}

// Status handling shared by POST and GET once the request was sent.
int32_t FinishRequest(HttpSession& http) {
  DWORD length = sizeof(http.statusCode);
  DWORD status = 0;
  if (!HttpQueryInfoW(http.request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                      nullptr)) {
    return VtHresultFromLastError();
  }
  http.statusCode = status;
  // Only a 200 reply reaches the caller's response stream.
  if (status == 200) return ReadResponse(http.request.get(), *http.response);
  if (http.errorCallback) {
    PlovraMemoryStream body;
    // Any other status has its body read into a local stream just for the callback; that read's
    // result is ignored and kHttpEFail returned.
    ReadResponse(http.request.get(), body);
    http.errorCallback->OnError(status, &body, http.context);
  }
  return kHttpEFail;
}

int32_t MapResult(int32_t result, DWORD status) {
  // A non-negative result or a 200 status keeps the result; otherwise 404 and 409 get their own
  // codes and anything else, including the 500 default when no status was read, becomes
  // kHttpEFail.
  if (result >= 0 || status == 200) return result;
  if (status == 404) return kHttpNotFound;
  if (status == 409) return kHttpConflict;
  return kHttpEFail;
}

}  // namespace

void PlovraRequest::OnError(uint32_t, PlovraMemoryStream* body, uint64_t) {
  errorText_ = body ? body->Text() : std::string();
  // Truncated to kMaxErrorText bytes so a large error page cannot grow the kept text without
  // bound.
  if (errorText_.size() > kMaxErrorText) errorText_.resize(kMaxErrorText);
}

namespace {

// Connection and request for one URL on an open session, with the send and receive
// time-outs on the request itself. Returns 0 or the failure's HRESULT.
int32_t OpenRequest(HttpSession& http, const std::wstring& url, const wchar_t* verb, DWORD flags) {
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  // A host or path that does not fit its buffer, 256 and 2048 characters, makes the crack fail,
  // returned as its HRESULT.
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return VtHresultFromLastError();
  // The URL's scheme adds TLS here; callers can also force it through flags, as HttpPost does.
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  http.connection.reset(InternetConnectW(http.session.get(), host, parts.nPort, nullptr, nullptr,
                                         INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(&http)));
  if (!http.connection) return VtHresultFromLastError();
  http.request.reset(HttpOpenRequestW(http.connection.get(), verb, path, nullptr, nullptr, nullptr, flags,
                                      reinterpret_cast<DWORD_PTR>(&http)));
  if (!http.request) return VtHresultFromLastError();
  // These time-outs bound this request's send and receive, unlike the process-wide defaults set
  // with a null handle.
  SetTimeout(http.request.get(), INTERNET_OPTION_SEND_TIMEOUT);
  SetTimeout(http.request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT);
  return 0;
}

}  // namespace

int32_t HttpPost(const std::wstring& url, IPlovraErrorCallback* errorCallback, PlovraMemoryStream* body,
                 PlovraMemoryStream* response) {
  HttpSession http;
  http.response = response;
  http.errorCallback = errorCallback;

  // A null handle sets WinINet's process-wide connect time-out, which every later session in the
  // process uses.
  SetTimeout(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT);
  http.session.reset(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!http.session) return VtHresultFromLastError();
  // Posts always use TLS and bypass the cache.
  const int32_t opened =
      OpenRequest(http, url, L"POST", INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_UI);
  // A failure after the connection opened is mapped with the still-default 500 status, giving
  // kHttpEFail; a failure before it returns the raw HRESULT.
  if (opened < 0) return http.connection ? MapResult(opened, http.statusCode) : opened;

  // The request body is sent straight from the caller's stream, not copied.
  const char* data = body ? body->Data() : nullptr;
  const DWORD size = body ? static_cast<DWORD>(body->GetSize()) : 0;
  int32_t result;
  if (!HttpSendRequestW(http.request.get(), kHeaders, static_cast<DWORD>(wcslen(kHeaders)),
                        const_cast<char*>(data), size)) {
    result = VtHresultFromLastError();
    // The send failure goes to the SDK log with the text the response stream holds, or else what
    // can still be read from the request.
    LogHttpFailure(http.request.get(), response ? response->Text() : std::string());
  } else {
    result = FinishRequest(http);
  }
  return MapResult(result, http.statusCode);
}

int32_t HttpGet(const std::wstring& url, IPlovraErrorCallback* errorCallback, PlovraMemoryStream* response) {
  HttpSession http;
  http.response = response;
  http.errorCallback = errorCallback;

  http.session.reset(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!http.session) return VtHresultFromLastError();
  SetTimeout(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT);
  SetTimeout(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT);
  BOOL decode = TRUE;
  // Asks WinINet to decode compressed replies, so the settings text arrives uncompressed.
  InternetSetOptionW(http.session.get(), INTERNET_OPTION_HTTP_DECODING, &decode, sizeof(decode));

  // The request is opened and sent in two steps (not through InternetOpenUrlW) so that its own
  // receive time-out bounds the wait; TLS follows the URL's scheme.
  const int32_t opened = OpenRequest(http, url, L"GET", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI);
  // Unlike HttpPost, any open failure here returns the raw HRESULT without mapping.
  if (opened < 0) return opened;
  if (!HttpSendRequestW(http.request.get(), kHeaders, static_cast<DWORD>(wcslen(kHeaders)), nullptr, 0)) {
    return VtHresultFromLastError();
  }
  return MapResult(FinishRequest(http), http.statusCode);
}

int32_t SendJsonText(const std::string& url, const std::string& json) {
  PlovraRequest request;
  wchar_t wideUrl[2084] = {};
  // The narrow URL is widened into a fixed 2084-character buffer before posting.
  VtFormat(wideUrl, 2084, L"%hs", url.c_str());
  PlovraMemoryStream body;
  body.Attach(json.data(), static_cast<int32_t>(json.size()));
  PlovraMemoryStream response;
  const int32_t result = HttpPost(wideUrl, &request, &body, &response);
  // A failed post still counts as sent (0) when the error body parses and its header says
  // isSuccessful is true.
  if (result < 0) return ParseErrorResponse(request.ErrorText()) ? 0 : result;
  // A successful post is judged by its reply: ParseResponse returning false turns it into
  // kHttpEFail.
  return ParseResponse(response.Text()) ? 0 : kHttpEFail;
}

int32_t SendRecord(const std::string& url, const LogRecord& record) {
  return SendJsonText(url, SerializeRecord(record));
}

bool ParseErrorResponse(const std::string& text) {
  Json::Value root;
  if (text.empty() || !ParseJsonText(text, root)) return false;
  try {
    // resultCode is read first, so a code that cannot convert to an integer throws and the reply
    // counts as unsuccessful.
    root["header"]["resultCode"].asInt();
    return root["header"]["isSuccessful"].asBool();
  } catch (const Json::Exception&) {
    return false;
  }
}

bool ParseResponse(const std::string& text) {
  Json::Value root;
  if (!ParseJsonText(text, root)) return true;
  try {
    const Json::Value& header = root["header"];
    // With isSuccessful true the reply counts as sent; the body reads that follow change that only
    // by throwing on a field of the wrong type, which gives false.
    if (header["isSuccessful"].asBool()) {
      const Json::Value& data = root["body"]["data"];
      data["total"];
      data["errors"];
      const Json::Value& results = data["resultList"];
      if (results.isArray()) {
        for (const Json::Value& result : results) result["isSuccessful"].asBool();
      }
      return true;
    }
    header["resultMessage"].asString();
    header["resultCode"].asInt();
    return false;
  } catch (const Json::Exception&) {
    return false;
  }
}

bool ParseRecordText(const std::string& text, LogRecord& record) {
  Json::Value root;
  // A damaged record file must not end the process.
  if (!ParseJsonText(text, root) || !root.isObject()) return false;
  // The record is emptied only after the text parsed as an object, so a bad file leaves the
  // caller's record as it was.
  record.clear();
  for (const std::string& name : root.getMemberNames()) {
    const Json::Value& value = root[name];
    std::string converted;
    // Example: {"a":1,"b":true,"c":1.5,"d":[1]} gives a="1", b="true", c="1.500000" and no d.
    if (value.isNull()) converted.clear();
    else if (value.isString()) converted = value.asString();
    else if (value.isBool()) converted = value.asBool() ? "true" : "false";
    else if (value.type() == Json::intValue) converted = FormatText("%lld", static_cast<long long>(value.asInt64()));
    // Unsigned beyond the signed range would make asInt64 throw.
    else if (value.type() == Json::uintValue) converted = FormatText("%llu", static_cast<unsigned long long>(value.asUInt64()));
    else if (value.type() == Json::realValue) converted = FormatText("%f", value.asDouble());
    else continue;  // arrays and objects are left out
    // JSON strings are UTF-8, so each converted value is widened from UTF-8.
    record[name] = Utf8ToWide(converted);
  }
  return true;
}

void LogHttpFailure(HINTERNET request, const std::string& text) {
  DWORD status = 0;
  DWORD length = sizeof(status);
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) status = 0;
  // Reads at most 8191 bytes of the reply, leaving room for the terminating zero; a failed read
  // logs an empty reply.
  std::vector<char> reply(8192, '\0');
  DWORD read = 0;
  if (!InternetReadFile(request, reply.data(), 8191, &read)) read = 0;
  reply[std::min<DWORD>(read, 8191)] = '\0';
  // Text from the caller takes precedence over the body just read.
  const std::string shown = text.empty() ? std::string(reply.data()) : text;
  // No request identifier is kept, so the ReqID stays empty.
  WriteSdkLog(LocalTimeStamp() +
              FormatText("Status Code: %d, ReqID:%s, Text: %s\n", static_cast<int>(status), "", shown.c_str()));
}

std::string LastErrorText() {
  const DWORD error = GetLastError();
  wchar_t* message = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error,
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // The result is "(code)" followed by the system's message, e.g. error 2 gives "(2)" and its
  // message text; when no message is found only the code remains.
  std::string text = "(" + std::to_string(error) + ")";
  if (message) {
    text += WideToNarrow(message);
    LocalFree(message);
  }
  return text;
}

}  // namespace plovra::logger
