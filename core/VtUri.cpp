/*
 * Keeps the text NUL-terminated in a fixed array. Append copies at most kCapacity - 1 characters
 * in total and drops the rest, and AppendFormat formats into a local buffer of the same size
 * before appending it.
 */
#include "core/VtUri.h"

#include <cwchar>

#include "core/VtString.h"

CVtUri::CVtUri() {
  text_[0] = L'\0';
}

CVtUri::CVtUri(const wchar_t* text) : CVtUri() {
  Append(text);
}

CVtUri& CVtUri::operator=(const wchar_t* text) {
  text_[0] = L'\0';
  Append(text);
  return *this;
}

void CVtUri::Append(const wchar_t* text) {
  if (!text) return;
  size_t used = wcslen(text_);
  while (used < kCapacity - 1 && *text) text_[used++] = *text++;
  text_[used] = L'\0';
}

void CVtUri::AppendFormat(const wchar_t* format, ...) {
  if (!format) return;
  wchar_t work[kCapacity];
  va_list args;
  va_start(args, format);
  VtFormatV(work, kCapacity, format, args);
  va_end(args);
  Append(work);
}
