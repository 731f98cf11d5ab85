// Reading JSON texts that come from outside the library (collector replies, settings, stored
// crash records): one place decides what counts as a document.
#pragma once

#include <json/json.h>

#include <string>

namespace plovra::logger {

// True when text is a JSON document; false for anything else, including nesting beyond the
// reader's limit (where jsoncpp throws rather than failing).
bool ParseJsonText(const std::string& text, Json::Value& root);

}  // namespace plovra::logger
