/*
 * Holds the process-wide set of user fields. Field names must pass CheckFieldName, and values are
 * kept as wide text in a map allocated on the heap and owned through fields_. Moving the object
 * hands the map pointer over and leaves the source holding none.
 */
#include <regex>
#include <utility>

#include "logger/LoggerImpl.h"
#include "logger/QueltVodidLogger.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

bool CheckFieldName(const char* name) {
  // regex_match must cover the whole name: "a1-_" passes, while "1a", "a b" and "" fail.
  static const std::regex pattern("^[a-zA-Z][a-zA-Z0-9\\-_]*", std::regex::ECMAScript);
  return name && std::regex_match(name, pattern);
}

}  // namespace plovra::logger

namespace queltcloud::logger {

QueltVodidLoggerUserFields* QueltVodidLoggerUserFields::GetInstance() {
  // Built on the first call and shared by every caller afterwards.
  static QueltVodidLoggerUserFields userFieldInstance;
  return &userFieldInstance;
}

QueltVodidLoggerUserFields::QueltVodidLoggerUserFields() : fields_(new FieldMap()) {}

QueltVodidLoggerUserFields::QueltVodidLoggerUserFields(QueltVodidLoggerUserFields&& other) noexcept
    : fields_(std::exchange(other.fields_, nullptr)) {}

QueltVodidLoggerUserFields& QueltVodidLoggerUserFields::operator=(QueltVodidLoggerUserFields&& other) noexcept {
  if (this != &other) {
    delete fields_;
    fields_ = std::exchange(other.fields_, nullptr);
  }
  return *this;
}

QueltVodidLoggerUserFields::~QueltVodidLoggerUserFields() { delete fields_; }

bool QueltVodidLoggerUserFields::insert(const char* name, const char* value) {
  if (!plovra::logger::CheckFieldName(name)) return false;
  // emplace never overwrites, so inserting a name that already exists keeps the old value yet
  // still returns true. A null value is stored as empty text.
  fields_->emplace(name, plovra::logger::AnsiToWide(value ? value : ""));
  return true;
}

bool QueltVodidLoggerUserFields::insert(const char* name, const wchar_t* value) {
  if (!plovra::logger::CheckFieldName(name)) return false;
  fields_->emplace(name, value ? value : L"");
  return true;
}

void QueltVodidLoggerUserFields::erase(const char* name) {
  // A null name is ignored, and erasing a name that is absent does nothing.
  if (name) fields_->erase(name);
}
bool QueltVodidLoggerUserFields::find(const char* name) { return name && fields_->count(name) != 0; }
int32_t QueltVodidLoggerUserFields::size() { return static_cast<int32_t>(fields_->size()); }
bool QueltVodidLoggerUserFields::empty() { return fields_->empty(); }
void QueltVodidLoggerUserFields::clear() { fields_->clear(); }
QueltVodidLoggerUserFields::FieldMap& QueltVodidLoggerUserFields::getMap() { return *fields_; }

}  // namespace queltcloud::logger
