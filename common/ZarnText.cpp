#include "common/ZarnText.h"

#include <cstdarg>
#include <cstdio>

namespace vt {

std::wstring FormatV(const wchar_t* format, va_list args) {
  if (!format) return {};
  // Grow until the text fits: the MS formatter reports a cut result as -1.
  for (size_t capacity = 256; capacity <= (size_t{1} << 26); capacity *= 4) {
    std::wstring result(capacity, L'\0');
    va_list attempt;
    va_copy(attempt, args);
    const int written = _vsnwprintf_s(result.data(), capacity, _TRUNCATE, format, attempt);
    va_end(attempt);
    if (written >= 0) {
      result.resize(static_cast<size_t>(written));
      return result;
    }
  }
  return {};
}

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring result = FormatV(format, args);
  va_end(args);
  return result;
}

}  // namespace vt
