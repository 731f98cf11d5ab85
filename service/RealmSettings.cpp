#include "service/RealmSettings.h"

#include "core/VtString.h"
#include "service/JsonReading.h"

#include <windows.h>

using orlith::json::JsonObject;
using orlith::json::JsonValueType;

namespace {

// "alpha", "beta" or "real" in any case; -1 for any other text.
int32_t StageOf(const std::wstring& name) {
  const wchar_t* const stages[] = {L"alpha", L"beta", L"real"};
  for (int32_t stage = 0; stage < 3; ++stage) {
    if (CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), stages[stage], -1, TRUE) == CSTR_EQUAL)
      return stage;
  }
  return -1;
}

// The string under key when it is one; empty for a missing key or another type.
std::wstring StringOrEmpty(const JsonObject& object, std::wstring_view key) {
  if (!object.HasKey(key) || object.Lookup(key).ValueType() != JsonValueType::String) return {};
  return object.GetNamedString(key);
}

// Every "\n" becomes "\r\n", except one that already follows "\r": that pair stays as it is.
std::wstring ToCrLfLineBreaks(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) result += L'\r';
    result += text[i];
  }
  return result;
}

}  // namespace

bool ParseRealmSettings(std::string_view json, RealmSettings& settings) {
  RealmSettings parsed;
  const bool ok = ReadJsonObjectText(vt::FromUtf8(json), [&](const JsonObject& object) {
    parsed.displayName = object.GetNamedString(L"displayName", L"");
    parsed.noticeLogoEnabled = object.GetNamedBoolean(L"noticeLogoEnabled");
    parsed.noticeLogoImageUrl = StringOrEmpty(object, L"noticeLogoImageUrl");
    parsed.noticeTextEnabled = object.GetNamedBoolean(L"noticeTextEnabled");
    parsed.noticeText = ToCrLfLineBreaks(StringOrEmpty(object, L"noticeText"));
    parsed.profile = object.GetNamedString(L"profile");
    parsed.stage = StageOf(object.GetNamedString(L"stage"));
    return parsed.stage != -1;
  });
  if (ok) settings = std::move(parsed);
  return ok;
}
