/*
 * Picks the collector's log and settings base addresses for a cloud and zone, taking each from its
 * environment variable when that is set and fits the buffer, else from the built-in value.
 */
#include "logger/Endpoints.h"

#include <windows.h>

#include <vector>

#include "logger/SdkFiles.h"

namespace plovra::logger {

namespace {

struct Base {
  const wchar_t* overrideName;
  const char* value;
};

const Base kApi[] = {
    {L"QUELTVODID_API_BASE_ALPHA", "https://alpha-api-logs.queltcloud.com"},
    {L"QUELTVODID_API_BASE_BETA", "https://beta-api-logs.queltcloud.com"},
    {L"QUELTVODID_API_BASE_REAL", "https://api-logs.queltcloud.com"},
};
const Base kSettings[] = {
    {L"QUELTVODID_SETTINGS_BASE_ALPHA", "https://alpha-sdk-config.queltcloud.com"},
    {L"QUELTVODID_SETTINGS_BASE_BETA", "https://beta-sdk-config.queltcloud.com"},
    {L"QUELTVODID_SETTINGS_BASE_REAL", "https://sdk-config.queltcloud.com"},
};
const Base kGovernmentApi = {L"QUELTVODID_API_BASE_GOV", "https://api-logs.gov-queltcloud.com"};

std::string Resolve(const Base& base) {
  std::vector<wchar_t> value(2048);
  DWORD length = GetEnvironmentVariableW(base.overrideName, value.data(), static_cast<DWORD>(value.size()));
  // GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the
  // 2048-character buffer is too small; both fall back to the built-in base.
  if (length == 0 || length >= value.size()) return base.value;
  return WideToNarrow(std::wstring(value.data(), length));
}

}  // namespace

Endpoints EndpointsFor(uint32_t environment, uint32_t zone) {
  if (environment == 1) return {Resolve(kGovernmentApi), {}};
  // A zone above 2 is treated as 0, the first entry of each table; the government cloud ignores
  // the zone and gets no settings base.
  const uint32_t index = zone <= 2 ? zone : 0;
  return {Resolve(kApi[index]), Resolve(kSettings[index])};
}

}  // namespace plovra::logger
