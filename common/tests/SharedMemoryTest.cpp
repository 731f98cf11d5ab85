/*
 * Checks shared-memory blocks across processes and within one process. A block created here is
 * read by the peer program after the write signals the block's event, and a second creator of the
 * same name is refused with 183. Within one process the tests also cover repeated Create and Open,
 * an oversized write, a double Close, and the named objects disappearing once their creator
 * closes.
 */
#include <gtest/gtest.h>

#include "common/ZarnSharedMemory.h"
#include "common/tests/TestSupport.h"

namespace {

constexpr DWORD kBlockSize = 512;

TEST(SharedMemory, RecordWrittenByOneProcessIsReadByAnotherAfterTheEvent) {
  const std::wstring base = test::UniqueName(L"tst-");
  SharedMemoryBlock block;
  ASSERT_EQ(block.Create(kBlockSize, base.c_str()), 0u);
  EXPECT_EQ(block.MappingName(), L"Global\\zrm-" + base);
  EXPECT_EQ(block.EventName(), L"Global\\zrme-" + base);
  EXPECT_EQ(block.MutexName(), L"Global\\zrmm-" + base);

  // The peer opens the block by its base name, waits up to 30 seconds for the event, and exits
  // with 0 only when the block's text equals the last argument.
  test::ChildProcess reader(test::PeerPath(), {L"shm-read", base, std::to_wstring(kBlockSize), L"status: connected"});
  ASSERT_TRUE(reader.Started());
  // The record fills the whole block: 512 / 2 = 256 wide characters, the text followed by zeros.
  wchar_t record[kBlockSize / sizeof(wchar_t)] = L"status: connected";
  ASSERT_TRUE(block.Write(record, sizeof(record)));
  EXPECT_EQ(reader.WaitForExit(), 0u);
}

TEST(SharedMemory, CreatingANameAnotherProcessHoldsFailsWith183) {
  const std::wstring base = test::UniqueName(L"tst-");
  SharedMemoryBlock block;
  ASSERT_EQ(block.Create(kBlockSize, base.c_str()), 0u);
  EXPECT_EQ(test::RunPeer({L"shm-create", base, std::to_wstring(kBlockSize)}), 183u);
}

TEST(SharedMemory, CreateTwiceOversizedWritesAndClose) {
  const std::wstring base = test::UniqueName(L"tst-");
  SharedMemoryBlock block;
  ASSERT_EQ(block.Create(16, base.c_str()), 0u);
  // A second Create or Open on an object that already holds a block returns 85 and keeps that
  // block, so the Read below still works on all 16 bytes.
  EXPECT_EQ(block.Create(16, base.c_str()), 85u);
  EXPECT_EQ(block.Open(base.c_str(), 16), 85u);

  char data[17] = "0123456789abcdef";
  // Writing 17 bytes into a 16-byte block must be refused whole; the zeros read back show that
  // nothing was written.
  EXPECT_FALSE(block.Write(data, 17));
  char read[16] = {};
  ASSERT_TRUE(block.Read(read, 16));
  EXPECT_EQ(std::string(read, 16), std::string(16, '\0')) << "the oversized write changed nothing";

  SharedMemoryBlock same;
  EXPECT_EQ(same.Create(16, base.c_str()), 183u);
  EXPECT_FALSE(same.IsOpen());
  EXPECT_EQ(same.MappingName(), L"") << "a failed create leaves nothing";

  block.Close();
  block.Close();
  EXPECT_FALSE(block.IsOpen());
  EXPECT_EQ(block.Size(), 0u);
  EXPECT_FALSE(block.Write(data, 1));
  SharedMemoryBlock reader;
  // With its only creator closed, the name no longer exists, so Open fails.
  EXPECT_EQ(reader.Open(base.c_str(), 16), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "gone with its creator";
}

}  // namespace
