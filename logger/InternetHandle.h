// Owner for WinINet handles (sessions, connections, requests).
#pragma once

#include <windows.h>
#include <wininet.h>

#include "core/UniqueHandle.h"

namespace plovra::logger {

struct InternetHandleTraits {
  using pointer = HINTERNET;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { InternetCloseHandle(value); }
};
using unique_hinternet = vt::unique_any<InternetHandleTraits>;

}  // namespace plovra::logger
