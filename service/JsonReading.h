// Shared steps of the service's JSON readers: parse a text as one object and read it, where a
// value of the wrong type (the JSON layer raises JsonError) turns into a plain false; and the
// reading of string lists and optional strings.
#pragma once

#include "platform/json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Runs read on the object the text holds. False when the text is not a JSON object, when read
// returns false or when it meets a missing key or a value of the wrong type. Errors other than
// the JSON layer's (out of memory) pass to the caller.
template <class Read>
bool ReadJsonObjectText(std::wstring_view text, Read&& read) {
  try {
    orlith::json::JsonObject object;
    if (!orlith::json::JsonObject::TryParse(text, object)) return false;
    return read(object);
  } catch (const orlith::json::JsonError&) {
    return false;
  }
}

// Appends every element; false as soon as one is not a string (those before it stay appended).
bool ReadJsonStringList(const orlith::json::JsonArray& array, std::vector<std::wstring>& list);

// The string under key, or nothing when the key is missing or holds null; throws JsonError for
// any other type.
std::optional<std::wstring> OptionalJsonString(const orlith::json::JsonObject& object, std::wstring_view key);
