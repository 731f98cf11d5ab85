/*
 * Implements JsonValue: parsing with the shared strict reader, factories that turn UTF-16 texts
 * and doubles into jsoncpp values, and typed getters. Each getter first calls Expect, which
 * compares ValueType with the wanted type and throws JsonError naming both, so jsoncpp's own
 * conversions never see another type. ValueType folds jsoncpp's integer, unsigned and real kinds
 * into Number. JsonObject and JsonArray are friends, and values pass between the three classes by
 * copying the underlying Json::Value.
 */
#include "platform/json/Json.h"

#include "platform/json/JsonCodec.h"
#include "core/VtString.h"

#include <cmath>

namespace orlith::json {

namespace {

const char* TypeName(JsonValueType type) {
  switch (type) {
    case JsonValueType::Null: return "null";
    case JsonValueType::Boolean: return "boolean";
    case JsonValueType::Number: return "number";
    case JsonValueType::String: return "string";
    case JsonValueType::Array: return "array";
    case JsonValueType::Object: return "object";
  }
  return "unknown";
}

// Reading a number from a string value throws "JSON value is a string, not a number".
void Expect(const JsonValue& value, JsonValueType type) {
  if (value.ValueType() != type)
    throw JsonError(std::string("JSON value is a ") + TypeName(value.ValueType()) + ", not a " + TypeName(type));
}

}  // namespace

JsonValue::JsonValue(const JsonObject& object) : value_(object.value_) {}
JsonValue::JsonValue(const JsonArray& array) : value_(array.value_) {}

JsonValue JsonValue::Parse(std::wstring_view text) {
  JsonValue result;
  if (!TryParse(text, result)) throw JsonError("invalid JSON text");
  return result;
}

bool JsonValue::TryParse(std::wstring_view text, JsonValue& result) {
  // ParseJson swaps only on success, so a failed parse keeps the previous value in result.
  return detail::ParseJson(text, result.value_);
}

JsonValue JsonValue::CreateBooleanValue(bool value) { return JsonValue(Json::Value(value)); }

JsonValue JsonValue::CreateNumberValue(double value) {
  // NaN and the infinities have no JSON form, so they are refused here instead of at output.
  if (!std::isfinite(value)) throw JsonError("JSON numbers are finite");
  // Whole numbers are kept as integers so that they are written without a fraction ("3", not "3.0").
  if (std::trunc(value) == value && std::fabs(value) < 9.0e18)
    return JsonValue(Json::Value(static_cast<Json::Int64>(value)));
  // Fractions and magnitudes of 9.0e18 or more stay real; the bound keeps the cast within the
  // Int64 range, so 3.0 becomes 3 but 2.5 and 1e19 stay doubles.
  return JsonValue(Json::Value(value));
}

JsonValue JsonValue::CreateStringValue(std::wstring_view value) {
  return JsonValue(Json::Value(vt::ToUtf8(value)));
}

JsonValueType JsonValue::ValueType() const {
  switch (value_.type()) {
    case Json::nullValue: return JsonValueType::Null;
    case Json::booleanValue: return JsonValueType::Boolean;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return JsonValueType::Number;
    case Json::stringValue: return JsonValueType::String;
    case Json::arrayValue: return JsonValueType::Array;
    case Json::objectValue: return JsonValueType::Object;
  }
  // Reached only for a jsoncpp type outside the cases above.
  return JsonValueType::Null;
}

bool JsonValue::GetBoolean() const {
  Expect(*this, JsonValueType::Boolean);
  return value_.asBool();
}

double JsonValue::GetNumber() const {
  Expect(*this, JsonValueType::Number);
  // An integer stored value converts to double, so integers above 2^53 can lose precision.
  return value_.asDouble();
}

std::wstring JsonValue::GetString() const {
  Expect(*this, JsonValueType::String);
  const char* begin = nullptr;
  const char* end = nullptr;
  value_.getString(&begin, &end);  // the bytes in place, embedded NULs included
  // Invalid UTF-8 bytes come back as U+FFFD, as the tests check.
  return vt::FromUtf8(std::string_view(begin, static_cast<size_t>(end - begin)));
}

JsonObject JsonValue::GetObject() const {
  Expect(*this, JsonValueType::Object);
  return JsonObject(value_);
}

JsonArray JsonValue::GetArray() const {
  Expect(*this, JsonValueType::Array);
  return JsonArray(value_);
}

std::wstring JsonValue::Stringify() const { return detail::StringifyJson(value_); }

}  // namespace orlith::json
