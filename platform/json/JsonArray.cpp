/*
 * Implements JsonArray over a jsoncpp array value: parsing uses the shared strict reader and then
 * insists on an array root, reads are bounds-checked, and output uses the compact shared writer.
 */
#include "platform/json/Json.h"

#include "platform/json/JsonCodec.h"

namespace orlith::json {

JsonArray JsonArray::Parse(std::wstring_view text) {
  JsonArray result;
  if (!TryParse(text, result)) throw JsonError("text is not a JSON array");
  return result;
}

bool JsonArray::TryParse(std::wstring_view text, JsonArray& result) {
  Json::Value parsed;
  if (!detail::ParseJson(text, parsed) || !parsed.isArray()) return false;
  // Only reached after both checks, so a failed TryParse leaves result as it was.
  result.value_.swap(parsed);
  return true;
}

JsonValue JsonArray::GetAt(uint32_t index) const {
  // With one element, index 1 already throws.
  if (index >= value_.size()) throw JsonError("JSON array index out of range");
  return JsonValue(value_[static_cast<Json::ArrayIndex>(index)]);
}

JsonObject JsonArray::GetObjectAt(uint32_t index) const { return GetAt(index).GetObject(); }

void JsonArray::Append(const JsonValue& value) { value_.append(value.value_); }

std::wstring JsonArray::Stringify() const { return detail::StringifyJson(value_); }

}  // namespace orlith::json
