/*
 * Tests CVtMemoryStream, a byte stream that starts in a 4096-byte inline area, moves to a heap
 * buffer that grows in whole steps, or works inside an attached outside buffer that never grows.
 * Each test writes, seeks and reads through the stream's own calls and checks length, capacity and
 * the data pointer. Seek origins 0, 1 and 2 act as start, current position and end. BytesStream is
 * a minimal read-only IStream used as a write source, so the copy from an IStream can be checked
 * for count and overflow handling.
 */
#include "core/VtMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

TEST(VtMemoryStream, StaysInlineUpToItsInlineSize) {
  CVtMemoryStream stream;
  std::vector<unsigned char> data(4096, 0x5A);
  unsigned char* inlineArea = stream.GetData();
  EXPECT_EQ(stream.Write(data.data(), 4096), 4096);
  // Exactly 4096 bytes still fit inline: the capacity stays at the inline size and the data
  // pointer does not move.
  EXPECT_EQ(stream.GetCapacity(), 4096);
  EXPECT_EQ(stream.GetData(), inlineArea);
}

TEST(VtMemoryStream, GrowsInWholeStepsAndKeepsContents) {
  struct Case { int step; int first; int second; int capacityAfterFirst; int capacityAfterSecond; };
  // New capacity is (end / step + 1) * step, where end is the write's end offset. For example,
  // step 100 and first write 4097 give 41 * 100 = 4100. The second write ends at 4297, giving 43 *
  // 100 = 4300. In the second case, 4000 bytes fit inline, and the end of 8000 gives 2 * 4096 =
  // 8192.
  const Case cases[] = {
      {4096, 5000, 10, 8192, 8192},     // 5000 -> (5000/4096+1)*4096
      {4096, 4000, 4000, 4096, 8192},   // second write lands past the inline area
      {1000, 5000, 1, 6000, 6000},      // exact multiple grows one step further
      {100, 4097, 200, 4100, 4300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    CVtMemoryStream stream(c.step);
    std::vector<unsigned char> first(c.first), second(c.second);
    // Two different byte patterns, so a second write copied to the wrong offset or lost in a move
    // shows up in the comparison.
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<unsigned char>(i * 7);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<unsigned char>(i * 3 + 1);
    ASSERT_EQ(stream.Write(first.data(), c.first), c.first);
    EXPECT_EQ(stream.GetCapacity(), c.capacityAfterFirst);
    ASSERT_EQ(stream.Write(second.data(), c.second), c.second);
    EXPECT_EQ(stream.GetCapacity(), c.capacityAfterSecond);
    ASSERT_EQ(stream.GetLength(), c.first + c.second);
    std::vector<unsigned char> back(c.first + c.second);
    // Writing leaves the position at the end, so the read must start from offset 0 to get
    // everything back.
    ASSERT_TRUE(stream.Seek(0, 0));
    ASSERT_EQ(stream.Read(back.data(), static_cast<int>(back.size())), c.first + c.second);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), back.begin() + c.first));
  }
}

TEST(VtMemoryStream, SeekRefusesCapacityAndExtendsLengthWithinIt) {
  CVtMemoryStream stream;
  // Offset 4096 equals the inline capacity and is refused. A position must lie below capacity, and
  // a refused seek leaves the length at 0.
  EXPECT_FALSE(stream.Seek(4096, 0));
  EXPECT_FALSE(stream.Seek(-1, 0));
  EXPECT_EQ(stream.GetLength(), 0);
  // Seeking past the length but inside the capacity raises the length to the new position.
  EXPECT_TRUE(stream.Seek(100, 0));
  EXPECT_EQ(stream.GetLength(), 100);
  EXPECT_TRUE(stream.Seek(-50, 1));
  EXPECT_EQ(stream.GetPosition(), 50);
  EXPECT_EQ(stream.GetLength(), 100);
  // From the end, -1 on a length of 100 gives 99.
  EXPECT_TRUE(stream.Seek(-1, 2));
  EXPECT_EQ(stream.GetPosition(), 99);
  EXPECT_TRUE(stream.Seek(12345, 7));  // unknown origin keeps the position
  EXPECT_EQ(stream.GetPosition(), 99);
}

TEST(VtMemoryStream, AttachedStreamNeverGrows) {
  unsigned char buffer[16] = {};
  CVtMemoryStream stream(buffer, sizeof(buffer));
  EXPECT_EQ(stream.Write("0123456789", 10), 10);
  // The first write took 10 of the 16 bytes, so another 10 would end at 20: nothing is written and
  // the length stays 10.
  EXPECT_EQ(stream.Write("0123456789", 10), 0);  // would pass the outside buffer's end
  EXPECT_EQ(stream.GetLength(), 10);
  EXPECT_EQ(stream.GetData(), buffer);
  stream.Empty(true);  // never frees what it does not own
  EXPECT_EQ(stream.GetData(), buffer);
  stream.Detach();
  // After Detach the stream no longer uses the outside buffer and is back to a fresh inline area
  // of 4096 bytes.
  EXPECT_NE(stream.GetData(), buffer);
  EXPECT_EQ(stream.GetCapacity(), 4096);
  EXPECT_EQ(stream.Write("x", 1), 1);
}

TEST(VtMemoryStream, EmptyWithFreeReturnsToInlineArea) {
  CVtMemoryStream stream;
  unsigned char* inlineArea = stream.GetData();
  std::vector<unsigned char> data(10000, 1);
  stream.Write(data.data(), 10000);
  EXPECT_NE(stream.GetData(), inlineArea);
  // Empty(false) clears the contents but keeps the heap buffer that the 10000-byte write moved to.
  stream.Empty(false);
  EXPECT_TRUE(stream.IsEmpty());
  EXPECT_NE(stream.GetData(), inlineArea);
  stream.Empty(true);
  EXPECT_EQ(stream.GetData(), inlineArea);
  EXPECT_EQ(stream.GetCapacity(), 4096);
}

TEST(VtMemoryStream, ReadsNoMoreThanItsLength) {
  CVtMemoryStream stream;
  stream.Write("abc");
  stream.Seek(1, 0);
  char out[8] = {};
  // From position 1 in a length of 3, only 2 bytes remain, so an 8-byte request returns 2. The
  // next read, already at the end, returns 0.
  EXPECT_EQ(stream.Read(out, 8), 2);
  EXPECT_STREQ(out, "bc");
  EXPECT_EQ(stream.Read(out, 8), 0);
}

namespace {
// A read-only IStream over bytes of its own that, like most, hands out what it has whatever
// the count asked for.
class BytesStream : public IStream {
 public:
  explicit BytesStream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Reference counts are fixed at 1 because the object lives on the test's stack and is never
  // freed through Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Copies the smaller of the count and what remains past the position, and returns S_OK even when
  // that is fewer bytes than asked.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    const ULONG length = std::min<ULONG>(count, static_cast<ULONG>(bytes_.size() - position_));
    std::memcpy(buffer, bytes_.data() + position_, length);
    position_ += length;
    if (read) *read = length;
    return S_OK;
  }
  // Only absolute seeks from 0 up to the size are accepted; the resulting position is not
  // reported.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER*) override {
    if (origin != STREAM_SEEK_SET || offset.QuadPart < 0 ||
        static_cast<unsigned long long>(offset.QuadPart) > bytes_.size()) {
      return E_INVALIDARG;
    }
    position_ = static_cast<size_t>(offset.QuadPart);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::vector<unsigned char> bytes_;
  size_t position_ = 0;
};
}  // namespace

TEST(VtMemoryStream, WritesFromAnIStreamWithoutPassingItsEnd) {
  std::vector<unsigned char> source(100);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 5 + 3);
  BytesStream bytes(source);

  // Reads from the IStream's start into the position, up to count bytes.
  CVtMemoryStream stream;
  ASSERT_EQ(stream.Write("x", 1), 1);
  // The copy lands at the stream's position, 1, after the "x", so the length becomes 101.
  EXPECT_EQ(stream.Write(&bytes, 100), 100);
  EXPECT_EQ(stream.GetLength(), 101);
  EXPECT_TRUE(std::equal(source.begin(), source.end(), stream.GetData() + 1));

  // A count that takes the end past the largest int cannot be made room for: nothing may be
  // read, however little the IStream holds (a longer one would have run past the buffer).
  EXPECT_EQ(stream.Write(&bytes, INT_MAX), 0);
  // The IStream is already at its end, yet the length 101 and capacity 4096 are unchanged: 101 +
  // INT_MAX does not fit an int, so no room was made.
  EXPECT_EQ(stream.GetLength(), 101);
  EXPECT_EQ(stream.GetCapacity(), 4096);
}
