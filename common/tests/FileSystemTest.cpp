/*
 * Exercises the folder helpers. CreateDirectoryTree and CreateDirectoryWithRetry return 0 on
 * success and E_FAIL on bad input, and DeletePathWithShell removes folders but leaves plain files
 * alone. The fallback IFileOperation deletes queued items only when PerformOperations runs. Each
 * test runs in a single-threaded COM apartment set up by the fixture and works inside its own
 * scratch folder.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "common/ZarnFileSystem.h"
#include "common/tests/TestSupport.h"
#include "platform/file_operation/FileOperation.h"

namespace {

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell file operations need COM on this thread; TearDown balances this call with
    // CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Wine moves recycled folders into the host's XDG trash; with no usable trash it deletes them,
    // so test runs leave nothing behind. Windows ignores the variable.
    SetEnvironmentVariableW(L"XDG_DATA_HOME", L"/nonexistent/zarn-test-data-home");
  }
  void TearDown() override { CoUninitialize(); }

  // A folder holding a file, to be deleted.
  std::wstring MakeFilledFolder(const wchar_t* name) {
    // Puts a file two levels down, at <name>\inner\data.txt, so a delete succeeds only if it is
    // recursive.
    const std::wstring path = folder_.Child(name);
    EXPECT_EQ(CreateDirectoryTree((path + L"\\inner").c_str()), 0);
    vt::unique_file file(CreateFileW((path + L"\\inner\\data.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                     nullptr));
    EXPECT_TRUE(static_cast<bool>(file));
    return path;
  }

  test::ScratchFolder folder_;
};

TEST_F(FileSystem, TreeIsCreatedWithAllMissingParents) {
  const std::wstring deep = folder_.Child(L"a\\b\\c");
  EXPECT_EQ(CreateDirectoryTree(deep.c_str()), 0);
  EXPECT_TRUE(test::Exists(deep));
  EXPECT_EQ(CreateDirectoryTree(deep.c_str()), 0) << "an existing folder is success";
  // A folder that already exists also counts as success for CreateDirectoryWithRetry.
  EXPECT_EQ(CreateDirectoryWithRetry(folder_.Child(L"a").c_str()), 0);
  // Empty and null paths both fail with E_FAIL rather than creating anything.
  EXPECT_EQ(CreateDirectoryTree(L""), E_FAIL);
  EXPECT_EQ(CreateDirectoryTree(nullptr), E_FAIL);
}

TEST_F(FileSystem, PathNamingAFileFailsAndCreatesNothing) {
  const std::wstring file = folder_.Child(L"file.txt");
  vt::unique_file created(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  // The handle is closed before the calls, so the file is present but not held open.
  created.reset();
  EXPECT_EQ(CreateDirectoryWithRetry(file.c_str()), E_FAIL);
  EXPECT_EQ(CreateDirectoryTree(file.c_str()), E_FAIL);
  // The file is still a plain file after both failed calls.
  EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(FileSystem, DeletingAFolderRemovesItAndEverythingInIt) {
  const std::wstring path = MakeFilledFolder(L"to-delete");
  EXPECT_EQ(DeletePathWithShell(path.c_str()), 0);
  EXPECT_FALSE(test::Exists(path));
}

TEST_F(FileSystem, DeletingAMissingFolderOrAFileDoesNothing) {
  EXPECT_EQ(DeletePathWithShell(folder_.Child(L"missing").c_str()), 0);
  const std::wstring file = folder_.Child(L"keep.txt");
  vt::unique_file created(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  created.reset();
  // DeletePathWithShell returns 0 for a plain file yet leaves it in place.
  EXPECT_EQ(DeletePathWithShell(file.c_str()), 0);
  EXPECT_TRUE(test::Exists(file));
}

TEST_F(FileSystem, ShellFallbackDeletesQueuedItemsAndRefusesTheRest) {
  const std::wstring path = MakeFilledFolder(L"fallback");
  IFileOperation* operation = nullptr;
  // The fallback is driven only through the IFileOperation interface, with the same calls the
  // shell's own object takes.
  ASSERT_EQ(VtCreateShellFileOperationFallback(&operation), S_OK);
  IShellItem* item = nullptr;
  ASSERT_EQ(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item)), S_OK);
  EXPECT_EQ(operation->SetOperationFlags(FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI), S_OK);
  EXPECT_EQ(operation->DeleteItem(item, nullptr), S_OK);
  EXPECT_TRUE(test::Exists(path)) << "nothing happens before PerformOperations";
  EXPECT_EQ(operation->PerformOperations(), S_OK);
  EXPECT_FALSE(test::Exists(path));
  BOOL aborted = TRUE;
  EXPECT_EQ(operation->GetAnyOperationsAborted(&aborted), S_OK);
  EXPECT_FALSE(aborted);
  // Operations other than deletion are refused with E_NOTIMPL.
  EXPECT_EQ(operation->CopyItem(item, item, nullptr, nullptr), E_NOTIMPL);
  // Both raw COM pointers are released by hand because no smart pointer owns them.
  item->Release();
  operation->Release();
}

}  // namespace
