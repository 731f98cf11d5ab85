// CVtVersion: a four-part version (major.minor.build.revision), read from a file's version
// resource or parsed from text such as "1.2.3.4" or "1, 2, 3, 4".
#pragma once

#include <cstdint>

#include "core/VtCoreExport.h"

class VTCORE_API CVtVersion {
 public:
  CVtVersion();
  CVtVersion(const wchar_t* text);
  CVtVersion& operator=(const wchar_t* text);

  // Reads the file version (fileVersion true) or product version of a file; null path reads
  // the running program. 0, E_FAIL without fixed version information, or the Win32 error.
  long Load(const wchar_t* path, bool fileVersion);

  bool operator==(const CVtVersion& other) const;
  bool operator!=(const CVtVersion& other) const { return !(*this == other); }

  const uint16_t* GetVersion() const { return parts_; }

 private:
  uint16_t parts_[4];
};
