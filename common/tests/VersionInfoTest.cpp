/*
 * Reads the version resource of the test executable itself and expects its version texts and
 * translation value even though the block has no translation. A missing file and the peer program,
 * which has no version resource, both fail to load and give empty texts.
 */
#include <gtest/gtest.h>

#include "common/ZarnSmallServices.h"
#include "common/ZarnVersionInfo.h"

namespace {

TEST(VersionInfo, BlockWithoutTranslationStillGivesVersionTexts) {
  VersionInfo info;
  ASSERT_TRUE(info.Load((GetModuleDirectory() + L"\\ZarnCommonTests.exe").c_str()));
  EXPECT_EQ(info.GetFileVersionText(), L"1.2.3.4");
  EXPECT_EQ(info.GetProductVersionText(), L"10.0.20.300");
  EXPECT_EQ(info.GetTranslation(), 0x04B00409u);
}

TEST(VersionInfo, MissingFileOrBlockGivesNothing) {
  VersionInfo info;
  EXPECT_FALSE(info.Load((GetModuleDirectory() + L"\\missing.exe").c_str()));
  // After a failed Load the version text is empty.
  EXPECT_EQ(info.GetFileVersionText(), L"");
  // The peer program has no version resource.
  EXPECT_FALSE(info.Load((GetModuleDirectory() + L"\\ZarnCommonTestPeer.exe").c_str()));
  EXPECT_EQ(GetFileVersionTextOf((GetModuleDirectory() + L"\\ZarnCommonTestPeer.exe").c_str()), L"");
}

}  // namespace
