#include "platform/json/JsonCodec.h"

#include "core/VtString.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace orlith::json::detail {

namespace {

Json::CharReaderBuilder StrictReaderBuilder() {
  Json::CharReaderBuilder builder;
  // RFC 8259 only: no comments, trailing commas, single quotes, NaN or trailing text.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Any value may stand at the root; JsonObject and JsonArray check the type themselves.
  builder.settings_["strictRoot"] = false;
  builder.settings_["stackLimit"] = kMaxDepth;
  // A key given twice rejects the whole text instead of one value silently winning: two readers
  // of the same text must never act on different values.
  builder.settings_["rejectDupKeys"] = true;
  return builder;
}

}  // namespace

bool ParseJson(std::wstring_view text, Json::Value& root) {
  static const Json::CharReaderBuilder builder = StrictReaderBuilder();
  const std::string utf8 = vt::ToUtf8(text);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  try {
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &parsed, nullptr)) return false;
  } catch (const Json::Exception&) {  // raised when the nesting passes the stack limit
    return false;
  }
  root.swap(parsed);
  return true;
}

std::wstring StringifyJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return vt::FromUtf8(Json::writeString(builder, value));
}

std::string Utf8Key(std::wstring_view key) { return vt::ToUtf8(key); }

}  // namespace orlith::json::detail
