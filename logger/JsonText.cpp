/*
 * Parses outside JSON text with jsoncpp's CharReader and folds both a failed parse and a thrown
 * Json::Exception into false.
 */
#include "logger/JsonText.h"

#include <memory>

namespace plovra::logger {

bool ParseJsonText(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader) return false;
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const Json::Exception&) {
    return false;
  }
}

}  // namespace plovra::logger
