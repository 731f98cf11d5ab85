// CVtUri: a URL text of fixed capacity (2084 characters) with append and formatted append.
// Anything beyond the capacity is cut off rather than failing.
//
//   CVtUri uri(L"https://example.test");
//   uri.AppendFormat(L"/realms/%s", realm);
#pragma once

#include "core/VtCoreExport.h"

class VTCORE_API CVtUri {
 public:
  static constexpr int kCapacity = 2085;  // characters, the NUL included

  CVtUri();
  CVtUri(const wchar_t* text);
  CVtUri& operator=(const wchar_t* text);

  void Append(const wchar_t* text);
  void AppendFormat(const wchar_t* format, ...);

  operator const wchar_t*() const { return text_; }

 private:
  wchar_t text_[kCapacity];
};
