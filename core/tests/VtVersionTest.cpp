/*
 * Checks that CVtVersion splits text into four 16-bit parts and compares by them, and that Load
 * reads the file or product version of a program or fails for a missing file.
 */
#include "core/VtVersion.h"

#include <gtest/gtest.h>

#include <array>

namespace {
std::array<uint16_t, 4> Parts(const CVtVersion& v) {
  const uint16_t* p = v.GetVersion();
  return {p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST(VtVersion, ParsesText) {
  struct Case { const wchar_t* text; std::array<uint16_t, 4> parts; };
  // Dots and commas both separate parts and spaces are skipped. Empty or non-numeric parts read 0,
  // parts past the fourth are dropped, and 70000 is kept as its 16-bit cast.
  const Case cases[] = {
      {L"1.2.3.4", {1, 2, 3, 4}},
      {L"1,2,3,4", {1, 2, 3, 4}},
      {L"1..2", {1, 2, 0, 0}},
      {L" 1 , 2 ,3, 4 ", {1, 2, 3, 4}},
      {L"10.x.3", {10, 0, 3, 0}},
      {L"1.2.3.4.5", {1, 2, 3, 4}},
      {L"70000.1", {static_cast<uint16_t>(70000), 1, 0, 0}},
      {L"", {0, 0, 0, 0}},
      {L"..,", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(Parts(CVtVersion(c.text)), c.parts);
  }
  EXPECT_EQ(CVtVersion(L"1.2.3.4"), CVtVersion(L"1,2,3,4"));
  EXPECT_NE(CVtVersion(L"1.2.3.4"), CVtVersion(L"1.2.3.5"));
}

TEST(VtVersion, LoadsFileAndProductVersionOfTheRunningProgram) {
  CVtVersion file, product;
  // A null path loads from the running test program; true picks its file version and false its
  // product version.
  ASSERT_EQ(file.Load(nullptr, true), 0);
  ASSERT_EQ(product.Load(nullptr, false), 0);
  EXPECT_EQ(file, CVtVersion(L"1.2.3.4"));
  EXPECT_EQ(product, CVtVersion(L"5.6.7.8"));
}

TEST(VtVersion, LoadOfMissingFileFails) {
  CVtVersion v;
  EXPECT_LT(v.Load(L"C:\\no\\such\\file.exe", true), 0);
}
