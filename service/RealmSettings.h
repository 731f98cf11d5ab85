// A realm's published settings: display name, the notice (text and logo) of the web-login page,
// profile and stage. Read from the JSON text the agent-client library returns; copied into the
// replies of the GetRealmSettings and CheckRealmId requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RealmSettings {
  std::wstring displayName;
  bool noticeLogoEnabled = false;
  std::wstring noticeLogoImageUrl;
  bool noticeTextEnabled = false;
  std::wstring noticeText;  // line breaks as "\r\n"
  std::wstring profile;
  int32_t stage = -1;       // 0 alpha, 1 beta, 2 real; -1 not set
};

// Fills settings from the UTF-8 JSON text and returns true; on any failure returns false and
// leaves settings unchanged.
bool ParseRealmSettings(std::string_view json, RealmSettings& settings);
