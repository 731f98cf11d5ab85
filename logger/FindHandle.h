// Owner for directory searches (FindFirstFileW), closed with FindClose.
#pragma once

#include <windows.h>

#include "core/UniqueHandle.h"

namespace plovra::logger {

struct FindHandleTraits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer value) noexcept { FindClose(value); }
};
using unique_find = vt::unique_any<FindHandleTraits>;

}  // namespace plovra::logger
