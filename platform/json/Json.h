// JSON values, objects and arrays with UTF-16 texts, shaped like Windows.Data.Json (which Wine
// lacks), kept over jsoncpp. Readers look a key up before reading it; a typed getter that meets
// another JSON type, or a missing key, throws JsonError, as the platform API raises its error.
//
// Unlike the platform's reference types, these are values: Insert and Append copy what they get,
// so build a child completely before adding it.
//
//   JsonObject policy;
//   if (!JsonObject::TryParse(text, policy)) return false;
//   std::wstring hash = policy.GetNamedString(L"hash", L"");
//   JsonArray list = policy.GetNamedArray(L"dns_list");
#pragma once

// Included first on purpose: <windows.h> defines GetObject as a macro, and every user of this
// header must see the same name as its definition does.
#include <windows.h>

#include <json/value.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orlith::json {

enum class JsonValueType { Null, Boolean, Number, String, Array, Object };

// Raised for text that is not JSON, a missing key or index, and a read of the wrong type.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonObject;
class JsonArray;

class JsonValue {
 public:
  JsonValue() = default;  // null
  JsonValue(const JsonObject& object);
  JsonValue(const JsonArray& array);

  static JsonValue Parse(std::wstring_view text);
  static bool TryParse(std::wstring_view text, JsonValue& result);
  static JsonValue CreateNullValue() { return JsonValue(); }
  static JsonValue CreateBooleanValue(bool value);
  static JsonValue CreateNumberValue(double value);
  static JsonValue CreateStringValue(std::wstring_view value);

  JsonValueType ValueType() const;
  bool GetBoolean() const;
  double GetNumber() const;
  std::wstring GetString() const;
  JsonObject GetObject() const;
  JsonArray GetArray() const;
  std::wstring Stringify() const;

 private:
  friend class JsonObject;
  friend class JsonArray;
  explicit JsonValue(Json::Value value) : value_(std::move(value)) {}
  Json::Value value_;
};

class JsonObject {
 public:
  JsonObject() : value_(Json::objectValue) {}

  static JsonObject Parse(std::wstring_view text);
  static bool TryParse(std::wstring_view text, JsonObject& result);

  uint32_t Size() const { return value_.size(); }
  bool HasKey(std::wstring_view key) const;
  JsonValue Lookup(std::wstring_view key) const;

  std::wstring GetNamedString(std::wstring_view key) const;
  double GetNamedNumber(std::wstring_view key) const;
  bool GetNamedBoolean(std::wstring_view key) const;
  JsonObject GetNamedObject(std::wstring_view key) const;
  JsonArray GetNamedArray(std::wstring_view key) const;
  // The default is returned only when the key is missing; a value of another type still throws.
  std::wstring GetNamedString(std::wstring_view key, std::wstring_view defaultValue) const;
  double GetNamedNumber(std::wstring_view key, double defaultValue) const;
  bool GetNamedBoolean(std::wstring_view key, bool defaultValue) const;

  // Both add the key or replace its value.
  void Insert(std::wstring_view key, const JsonValue& value);
  void SetNamedValue(std::wstring_view key, const JsonValue& value) { Insert(key, value); }

  std::wstring Stringify() const;

 private:
  friend class JsonValue;
  explicit JsonObject(Json::Value value) : value_(std::move(value)) {}
  Json::Value value_;
};

class JsonArray {
 public:
  JsonArray() : value_(Json::arrayValue) {}

  static JsonArray Parse(std::wstring_view text);
  static bool TryParse(std::wstring_view text, JsonArray& result);

  uint32_t Size() const { return value_.size(); }
  JsonValue GetAt(uint32_t index) const;
  std::wstring GetStringAt(uint32_t index) const { return GetAt(index).GetString(); }
  JsonObject GetObjectAt(uint32_t index) const;

  void Append(const JsonValue& value);

  std::wstring Stringify() const;

 private:
  friend class JsonValue;
  explicit JsonArray(Json::Value value) : value_(std::move(value)) {}
  Json::Value value_;
};

}  // namespace orlith::json
