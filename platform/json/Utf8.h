// Conversions between the programs' UTF-16 texts and UTF-8 (code page 65001) at the boundaries.
// Invalid input never fails: a byte that is not UTF-8, or a lone surrogate, becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace orlith::json {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace orlith::json
