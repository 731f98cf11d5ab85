/*
 * Out-of-line bodies of the string-list and optional-string readers; a non-string element or value
 * reaches GetString, whose JsonError ReadJsonObjectText turns into false.
 */
#include "service/JsonReading.h"

using orlith::json::JsonArray;
using orlith::json::JsonObject;
using orlith::json::JsonValue;
using orlith::json::JsonValueType;

bool ReadJsonStringList(const JsonArray& array, std::vector<std::wstring>& list) {
  for (uint32_t i = 0; i < array.Size(); ++i) {
    const JsonValue element = array.GetAt(i);
    if (element.ValueType() != JsonValueType::String) return false;
    list.push_back(element.GetString());
  }
  return true;
}

std::optional<std::wstring> OptionalJsonString(const JsonObject& object, std::wstring_view key) {
  if (!object.HasKey(key)) return std::nullopt;
  const JsonValue value = object.Lookup(key);
  // Null is tested before GetString, so a null reads as absent instead of raising a type error.
  if (value.ValueType() == JsonValueType::Null) return std::nullopt;
  return value.GetString();
}
