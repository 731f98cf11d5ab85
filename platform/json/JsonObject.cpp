/*
 * Implements JsonObject's lookups and typed getters over a jsoncpp object value. Each key is
 * converted to UTF-8 and searched with a length-bounded find, so keys containing NULs still match.
 * The typed getters go through Lookup, which throws JsonError for a missing key, and then through
 * JsonValue's getters, which throw for the wrong type. The defaulted overloads ask HasKey first,
 * so only a missing key yields the default.
 */
#include "platform/json/Json.h"

#include "platform/json/JsonCodec.h"

namespace orlith::json {

namespace {

// Returns null when the key is absent; otherwise the pointer addresses the value inside object.
const Json::Value* Find(const Json::Value& object, std::wstring_view key) {
  const std::string name = detail::Utf8Key(key);
  return object.find(name.data(), name.data() + name.size());
}

}  // namespace

JsonObject JsonObject::Parse(std::wstring_view text) {
  JsonObject result;
  if (!TryParse(text, result)) throw JsonError("text is not a JSON object");
  return result;
}

bool JsonObject::TryParse(std::wstring_view text, JsonObject& result) {
  Json::Value parsed;
  if (!detail::ParseJson(text, parsed) || !parsed.isObject()) return false;
  // Only reached when the text parsed and its root is an object, so a failure leaves result
  // untouched.
  result.value_.swap(parsed);
  return true;
}

bool JsonObject::HasKey(std::wstring_view key) const { return Find(value_, key) != nullptr; }

JsonValue JsonObject::Lookup(std::wstring_view key) const {
  const Json::Value* found = Find(value_, key);
  if (!found) throw JsonError("JSON object has no key \"" + detail::Utf8Key(key) + "\"");
  return JsonValue(*found);
}

std::wstring JsonObject::GetNamedString(std::wstring_view key) const { return Lookup(key).GetString(); }
double JsonObject::GetNamedNumber(std::wstring_view key) const { return Lookup(key).GetNumber(); }
bool JsonObject::GetNamedBoolean(std::wstring_view key) const { return Lookup(key).GetBoolean(); }
JsonObject JsonObject::GetNamedObject(std::wstring_view key) const { return Lookup(key).GetObject(); }
JsonArray JsonObject::GetNamedArray(std::wstring_view key) const { return Lookup(key).GetArray(); }

std::wstring JsonObject::GetNamedString(std::wstring_view key, std::wstring_view defaultValue) const {
  return HasKey(key) ? GetNamedString(key) : std::wstring(defaultValue);
}

double JsonObject::GetNamedNumber(std::wstring_view key, double defaultValue) const {
  return HasKey(key) ? GetNamedNumber(key) : defaultValue;
}

bool JsonObject::GetNamedBoolean(std::wstring_view key, bool defaultValue) const {
  return HasKey(key) ? GetNamedBoolean(key) : defaultValue;
}

void JsonObject::Insert(std::wstring_view key, const JsonValue& value) {
  const std::string name = detail::Utf8Key(key);
  // operator[] creates the member or overwrites the existing one, so a key is never stored twice.
  value_[Json::String(name)] = value.value_;
}

std::wstring JsonObject::Stringify() const { return detail::StringifyJson(value_); }

}  // namespace orlith::json
