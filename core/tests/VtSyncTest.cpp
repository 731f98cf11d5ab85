/*
 * Tests the synchronization wrappers: CVtEvent waits on one handle or with a second, sharing by
 * name, a CVtMutex that does not own its handle, and how CVtSRWLock's bool chooses shared or
 * exclusive mode.
 */
#include "core/VtSync.h"

#include <gtest/gtest.h>

TEST(VtSync, EventWaitsForEitherHandle) {
  CVtEvent event(true, false, nullptr);
  CVtEvent other(true, true, nullptr);
  EXPECT_EQ(event.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
  // With two handles, the result is WAIT_OBJECT_0 plus the index of the signaled one: only `other`
  // is set, so the result is index 1.
  EXPECT_EQ(event.Wait(other, 0), WAIT_OBJECT_0 + 1);
  event.Set();
  EXPECT_EQ(event.Wait(other, 0), WAIT_OBJECT_0);
  event.Reset();
  EXPECT_EQ(event.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
  event.Close();
  EXPECT_EQ(static_cast<HANDLE>(event), nullptr);
}

TEST(VtSync, NamedEventIsSharedByName) {
  CVtEvent first(true, false, L"VtSyncTest.NamedEvent");
  CVtEvent second;
  ASSERT_EQ(second.Create(true, false, L"VtSyncTest.NamedEvent"), 0);
  first.Set();
  EXPECT_EQ(second.Wait(0), WAIT_OBJECT_0);
}

TEST(VtSync, MutexWrapperThatDoesNotOwnLeavesHandleOpen) {
  HANDLE raw = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    // false means the wrapper does not own `raw`, so Close leaves the handle valid, which
    // GetHandleInformation confirms.
    CVtMutex wrapper(raw, false);
    EXPECT_EQ(wrapper.Acquire(0ul), WAIT_OBJECT_0);
    wrapper.Release();
    wrapper.Close();
  }
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(raw, &flags));
  CloseHandle(raw);
}

TEST(VtSync, SRWLockExcludesWritersButSharesReaders) {
  CVtSRWLock lock;
  lock.Acquire(true);
  // As the outcomes show, true takes the lock shared and false takes it exclusively: a second
  // shared hold succeeds while an exclusive try fails, and the reverse after both shared holds are
  // released.
  EXPECT_TRUE(lock.TryAcquire(true));
  EXPECT_FALSE(lock.TryAcquire(false));
  lock.Release(true);
  lock.Release(true);
  EXPECT_TRUE(lock.TryAcquire(false));
  EXPECT_FALSE(lock.TryAcquire(true));
  lock.Release(false);
}
