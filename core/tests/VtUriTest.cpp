/*
 * Checks that CVtUri appends plain and formatted pieces and is replaced on assignment, and that
 * its text stops at 2084 characters whether set by the constructor, Append or AppendFormat.
 */
#include "core/VtUri.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

TEST(VtUri, AppendsAndFormats) {
  CVtUri uri(L"https://realm.test");
  uri.Append(L"/realms/");
  uri.AppendFormat(L"%s/%d", L"demo", 42);
  EXPECT_STREQ(static_cast<const wchar_t*>(uri), L"https://realm.test/realms/demo/42");
  uri = L"x";
  EXPECT_STREQ(static_cast<const wchar_t*>(uri), L"x");
}

TEST(VtUri, CutsAtCapacity) {
  std::wstring longText(3000, L'a');
  CVtUri uri(longText.c_str());
  EXPECT_EQ(wcslen(uri), 2084u);
  uri.Append(L"more");
  EXPECT_EQ(wcslen(uri), 2084u);
  CVtUri formatted;
  formatted.AppendFormat(L"%s", longText.c_str());
  EXPECT_EQ(wcslen(formatted), 2084u);
}
