// The status-change subscription fallback used under Wine: what it delivers and when it stops.
#include <atomic>
#include <thread>

#include "core/UniqueHandle.h"
#include "core/VtServiceManager.h"
#include "core/tests/TestServiceFixture.h"
#include "platform/service_notify/ServiceChangeNotify.h"

namespace {

class ServiceChangeNotify : public TestServiceFixture {
 protected:
  // Installs the test's service and opens it, for subscriptions made directly.
  void SetUp() override {
    TestServiceFixture::SetUp();
    // The fixture's SetUp removed any service of this name, so Attach must report that none exists
    // before Install.
    ASSERT_EQ(manager_.Attach(name()), kServiceDoesNotExist);
    ASSERT_EQ(Install(manager_, L"no-stop-event"), 0);
    // A raw handle with full access, so the fallback functions can be called directly without
    // going through CVtServiceManager.
    service_.reset(OpenServiceW(scm_.get(), name(), SERVICE_ALL_ACCESS));
    ASSERT_TRUE(service_);
  }

  CVtServiceManager manager_;
  vt::unique_sc_handle scm_{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
  vt::unique_sc_handle service_;
};

TEST_F(ServiceChangeNotify, WineGetsTheFallback) {
  vt::unique_hmodule sechost(LoadLibraryW(L"sechost.dll"));
  ASSERT_TRUE(VtIsRunningOnWine());
  // The test expects the finders to choose the fallbacks when running on Wine, and a null module
  // to yield no function at all.
  EXPECT_EQ(VtFindSubscribeServiceChangeNotifications(sechost.get()), &VtSubscribeServiceChangeNotificationsFallback);
  EXPECT_EQ(VtFindUnsubscribeServiceChangeNotifications(sechost.get()),
            &VtUnsubscribeServiceChangeNotificationsFallback);
  EXPECT_EQ(VtFindSubscribeServiceChangeNotifications(nullptr), nullptr);
}

// Counts the calls a subscription gets after it was ended.
struct LateCallCounter {
  static VOID CALLBACK OnStatus(DWORD, PVOID context) {
    auto* self = static_cast<LateCallCounter*>(context);
    // Only calls made after ended is set are counted; the calls before that are expected.
    if (self->ended) ++self->late;
  }
  std::atomic<bool> ended{false};
  std::atomic<int> late{0};
};

TEST_F(ServiceChangeNotify, NothingArrivesAfterUnsubscribe) {
  LateCallCounter counter;
  PSC_NOTIFICATION_REGISTRATION subscription = nullptr;
  ASSERT_EQ(VtSubscribeServiceChangeNotificationsFallback(service_.get(), SC_EVENT_STATUS_CHANGE,
                                                          &LateCallCounter::OnStatus, &counter, &subscription),
            0u);
  // The guard unsubscribes if an ASSERT returns early; it is released before the explicit
  // unsubscribe so that the unsubscribe happens only once.
  auto unsubscribe = vt::scope_exit([&] { VtUnsubscribeServiceChangeNotificationsFallback(subscription); });
  StatusLog log;
  // A second subscription through CVtServiceManager tells the test when the service reached
  // running and stopped after the first subscription was ended.
  CVtServiceManager watcher;
  ASSERT_EQ(watcher.Attach(name()), 0);
  ASSERT_EQ(watcher.SubscribeServiceChangeNotifications(&StatusLog::OnStatus, &log, SC_EVENT_STATUS_CHANGE), 0);

  // Ends the subscription while the service changes state, then lets the service run to its end.
  ASSERT_EQ(StartService(manager_), 0);
  unsubscribe.release();
  VtUnsubscribeServiceChangeNotificationsFallback(subscription);
  // Set only once the unsubscribe call has returned, so any callback counted from here arrived
  // after it.
  counter.ended = true;
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_RUNNING));
  // Opening the start gate lets the service leave its parked state and run to its end, producing
  // status changes the ended subscription must not see.
  startGate_.Set();
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_STOPPED));
  EXPECT_EQ(counter.late, 0);
}

// A callback that stays inside until released, and records that it left.
struct SlowCallback {
  static VOID CALLBACK OnStatus(DWORD, PVOID context) {
    auto* self = static_cast<SlowCallback*>(context);
    self->entered.Set();
    self->release.Wait(30000);
    self->left = true;
  }
  CVtEvent entered{true, false, nullptr};
  CVtEvent release{true, false, nullptr};
  std::atomic<bool> left{false};
};

TEST_F(ServiceChangeNotify, UnsubscribeWaitsForARunningCallback) {
  SlowCallback callback;
  PSC_NOTIFICATION_REGISTRATION subscription = nullptr;
  // The current state (stopped) is delivered at once.
  ASSERT_EQ(VtSubscribeServiceChangeNotificationsFallback(service_.get(), SC_EVENT_STATUS_CHANGE,
                                                          &SlowCallback::OnStatus, &callback, &subscription),
            0u);
  auto unsubscribe = vt::scope_exit([&] {
    // Release is set first, so this unsubscribe does not wait up to 30 s on the blocked callback.
    callback.release.Set();
    VtUnsubscribeServiceChangeNotificationsFallback(subscription);
  });
  ASSERT_EQ(callback.entered.Wait(30000), WAIT_OBJECT_0);

  unsubscribe.release();
  bool leftBeforeReturn = false;
  // Unsubscribes from another thread while the callback is held, and reads left right after the
  // call returns; join makes that plain bool visible to this thread.
  std::thread unsubscriber([&] {
    VtUnsubscribeServiceChangeNotificationsFallback(subscription);
    leftBeforeReturn = callback.left;
  });
  callback.release.Set();
  unsubscriber.join();
  EXPECT_TRUE(leftBeforeReturn);
}

}  // namespace
