// The logger's private state and the field-name check shared by the public classes.
#pragma once

#include <string>

namespace queltcloud::logger {

class QueltVodidLoggerImpl {
 public:
  bool initialized = false;
  std::string narrowUserId;
  std::wstring wideUserId;
  bool* sessionSent = nullptr;  // set once the session record went out; never deleted
};

}  // namespace queltcloud::logger

namespace plovra::logger {

// A letter, then letters, digits, '-' or '_' (the whole name).
bool CheckFieldName(const char* name);

}  // namespace plovra::logger
