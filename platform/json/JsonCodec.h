// Text side of the JSON classes: the one reader configuration, the compact writer and the UTF-8
// form of keys. Internal to the JSON layer.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace orlith::json::detail {

// Nesting deeper than this is refused. The documents here nest a handful of levels; the bound
// keeps hostile text from exhausting the stack, as the reader, the writer and the destructor of
// a value all recurse.
inline constexpr unsigned kMaxDepth = 256;

// Parses one complete JSON value (nothing may follow it); false for anything else.
bool ParseJson(std::wstring_view text, Json::Value& root);
// Compact form: no white space between tokens, standard string escaping.
std::wstring StringifyJson(const Json::Value& value);
std::string Utf8Key(std::wstring_view key);

}  // namespace orlith::json::detail
