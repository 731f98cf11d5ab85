/*
 * Checks that CZARNAppFinder claims a machine-wide name built from an identifier and a session
 * number, that another process sees the claim only under that exact name, and that Close releases
 * it. The peer's exit code reports whether it found the name (1) or not (0).
 */
#include <gtest/gtest.h>

#include "common/ZarnAppFinder.h"
#include "common/tests/TestSupport.h"

namespace {

TEST(AppFinder, SecondInstanceInTheSameSessionIsSeenByAnotherProcess) {
  const std::wstring id = test::UniqueName(L"");
  auto finder = std::make_unique<CZARNAppFinder>(id.c_str(), 5);
  ASSERT_NE(finder->GetHandle(), nullptr);
  EXPECT_EQ(finder->IsAlreadyExists(), 0);
  EXPECT_EQ(finder->GetName(), L"Global\\zr-" + id + L"-5");

  EXPECT_EQ(test::RunPeer({L"finder", id, L"5"}), 1u);
  EXPECT_EQ(test::RunPeer({L"finder", id, L"6"}), 0u) << "another session is another name";

  finder->Close();
  EXPECT_EQ(finder->GetHandle(), nullptr);
  EXPECT_EQ(test::RunPeer({L"finder", id, L"5"}), 0u) << "gone after Close";
}

TEST(AppFinder, ProgramFindersFixTheirIdentifiers) {
  // Sessions no real program uses, so the probe touches no live mutex.
  EXPECT_EQ(CUIAppFinder(0xFFFF0001).GetName(), L"Global\\zr-4DE2F746-A85C-4B18-9BD7-A63074153B05-4294901761");
  EXPECT_EQ(CTunServiceAppFinder(0xFFFF0002).GetName(),
            L"Global\\zr-826C3D44-A7C9-4A97-97C6-0B96D657033E-4294901762");
}

}  // namespace
