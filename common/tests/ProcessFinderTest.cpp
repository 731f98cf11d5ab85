/*
 * Tests CZARNProcessFinder against peer processes that wait on a named event and then exit with a
 * chosen code. Attach or Find binds the finder to a process, and StartWatch registers a callback
 * for that process. The callback receives the exit code when the process ends, or STILL_ACTIVE
 * when StopWatch or Close ends the watch first. Attach, Find and Terminate return 0 on success,
 * and Find returns 2 when no process of that name runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "common/ZarnProcessFinder.h"
#include "common/tests/TestSupport.h"
#include "core/VtSync.h"

namespace {

// Collects the codes the watcher reports and signals each one.
struct ExitReports {
  CVtEvent arrived{false, false, nullptr};
  std::mutex lock;
  std::vector<DWORD> codes;

  CZARNProcessFinder::ExitCallback Callback() {
    // Stores the code under the lock before setting arrived, so a waiter that wakes always finds
    // the code in place.
    return [this](DWORD code) {
      {
        std::lock_guard guard(lock);
        codes.push_back(code);
      }
      arrived.Set();
    };
  }
  std::vector<DWORD> Codes() {
    std::lock_guard guard(lock);
    return codes;
  }
};

// A peer that ends with `exitCode` once its event is set.
struct WaitingPeer {
  explicit WaitingPeer(DWORD exitCode)
      : name(test::UniqueName(L"Local\\zarn-peer-")),
        release(true, false, name.c_str()),
        process(test::PeerPath(), {L"wait-event", name, std::to_wstring(exitCode)}) {}
  std::wstring name;
  CVtEvent release;
  test::ChildProcess process;
};

TEST(ProcessFinder, WatcherReportsTheExitCodeOfAProcessThatEnds) {
  WaitingPeer peer(42);
  ASSERT_TRUE(peer.process.Started());
  CZARNProcessFinder finder;
  ASSERT_EQ(finder.Attach(peer.process.Id()), 0u);
  EXPECT_TRUE(finder.IsFound());
  ExitReports reports;
  EXPECT_EQ(finder.StartWatch(reports.Callback()), 0u);

  peer.release.Set();
  // Waits up to 30 seconds for the callback instead of polling.
  ASSERT_EQ(reports.arrived.Wait(30000), WAIT_OBJECT_0);
  EXPECT_EQ(reports.Codes(), std::vector<DWORD>{42});
  EXPECT_EQ(finder.Terminate(), 0u) << "an ended process needs no terminating";

  // After StopWatch a new watch may start; its process has ended, so it reports at once.
  finder.StopWatch();
  ExitReports again;
  // A fresh watch on a process that has already ended reports its exit code at once.
  finder.StartWatch(again.Callback());
  ASSERT_EQ(again.arrived.Wait(30000), WAIT_OBJECT_0);
  EXPECT_EQ(again.Codes(), std::vector<DWORD>{42});
  finder.Close();
  // Stopping and closing must not repeat a report to either callback.
  EXPECT_EQ(reports.Codes().size(), 1u);
  EXPECT_EQ(again.Codes().size(), 1u);
}

TEST(ProcessFinder, StoppingTheWatchOfALiveProcessReports259Once) {
  WaitingPeer peer(0);
  CZARNProcessFinder finder;
  ASSERT_EQ(finder.Attach(peer.process.Id()), 0u);
  ExitReports reports;
  finder.StartWatch(reports.Callback());
  ExitReports ignored;
  finder.StartWatch(ignored.Callback());  // already watching: dropped

  finder.StopWatch();
  // Stopping the watch while the process still runs reports STILL_ACTIVE (259) exactly once, and
  // only to the first callback.
  EXPECT_EQ(reports.Codes(), std::vector<DWORD>{STILL_ACTIVE});
  EXPECT_TRUE(ignored.Codes().empty());

  EXPECT_EQ(finder.Terminate(), 0u);
  EXPECT_EQ(peer.process.WaitForExit(), 0u) << "TerminateProcess with code 0";
}

TEST(ProcessFinder, CloseStopsTheWatchBeforeLettingTheProcessGo) {
  WaitingPeer peer(0);
  CZARNProcessFinder finder;
  ASSERT_EQ(finder.Attach(peer.process.Id()), 0u);
  ExitReports reports;
  finder.StartWatch(reports.Callback());
  finder.Close();
  // Close stops the watch first, so the callback hears STILL_ACTIVE before the process is
  // released.
  EXPECT_EQ(reports.Codes(), std::vector<DWORD>{STILL_ACTIVE});
  EXPECT_FALSE(finder.IsFound());
  DWORD code = 0;
  EXPECT_FALSE(finder.GetExitCode(&code));
  EXPECT_EQ(finder.Terminate(), 0u) << "no process";
}

TEST(ProcessFinder, FindsAProcessByNameInTheCallersSession) {
  test::ScratchFolder folder;
  const std::wstring exeName = test::UniqueName(L"peer-") + L".exe";
  // Copying the peer under a unique file name ensures that only this child matches the name being
  // searched.
  const std::wstring program = test::CopyPeerTo(folder.Path(), exeName);
  const std::wstring name = test::UniqueName(L"Local\\zarn-peer-");
  CVtEvent release(true, false, name.c_str());
  {
    test::ChildProcess peer(program, {L"wait-event", name, L"7"});
    ASSERT_TRUE(peer.Started());

    CZARNProcessFinder finder;
    ASSERT_EQ(finder.Find(exeName.c_str(), CZARNProcessFinder::kCurrentSession), 0u);
    EXPECT_EQ(finder.GetProcessId(), peer.Id());
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    // The same name is not found when a different session is asked for.
    EXPECT_EQ(finder.FindProcessId(exeName.c_str(), session + 1, nullptr), CZARNProcessFinder::kNotFound);

    release.Set();
    EXPECT_EQ(peer.WaitForExit(), 7u);
  }
  CZARNProcessFinder finder;
  // Once the child has exited, the same search fails with 2.
  EXPECT_EQ(finder.Find(exeName.c_str(), CZARNProcessFinder::kCurrentSession), 2u);
}

}  // namespace
