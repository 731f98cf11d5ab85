// CVtServiceBase and CVtServiceManager together: a real service under the service control manager.
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/VtServiceBase.h"
#include "core/VtServiceManager.h"
#include "core/tests/TestServiceFixture.h"

namespace {

constexpr long kInvalidServiceControl = static_cast<long>(0x8007041C);
constexpr long kAlreadyInitialized = static_cast<long>(0x800704DF);
constexpr long kInvalidState = static_cast<long>(0x8007139F);

using States = std::vector<DWORD>;
using Lines = std::vector<std::string>;

class VtService : public TestServiceFixture {};

TEST_F(VtService, StopCallsOnStopBeforeTheStopEventAndOtherControlsGet120) {
  StatusLog log;  // outlives the manager's subscription
  CVtServiceManager manager;
  ASSERT_NO_FATAL_FAILURE(InstallAndWatch(manager, log, L"stop-event"));

  ASSERT_EQ(StartService(manager), 0);
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_RUNNING));
  vt::unique_handle process = OpenServiceProcess();
  ASSERT_TRUE(process);
  startGate_.Set();

  // Wine's ControlService drops the handler's answer (0 whatever it was), refuses pause and
  // continue itself (the service does not accept them) and never sends shutdown; the record
  // below shows what the handler answered.
  const struct {
    DWORD control;
    long expected;
  } controls[] = {
      {SERVICE_CONTROL_INTERROGATE, 0},
      {SERVICE_CONTROL_PAUSE, kInvalidServiceControl},
      {SERVICE_CONTROL_CONTINUE, kInvalidServiceControl},
      {SERVICE_CONTROL_SHUTDOWN, E_INVALIDARG},
      {128, 0},
      {255, 0},
  };
  for (const auto& c : controls) {
    SERVICE_STATUS status = {};
    EXPECT_EQ(manager.Control(c.control, &status), c.expected) << "control " << c.control;
  }

  // Stop returns once OnStop has run, and OnStop waits at its gate until stop pending arrives.
  long stopped = -1;
  std::thread stopper([&] { stopped = manager.Stop(); });
  const bool stopPendingSeen = log.WaitFor(SERVICE_NOTIFY_STOP_PENDING);
  stopGate_.Set();
  stopper.join();
  ASSERT_TRUE(stopPendingSeen);
  EXPECT_EQ(stopped, 0);
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_STOPPED));
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);

  EXPECT_EQ(log.States(), (States{SERVICE_NOTIFY_STOPPED, SERVICE_NOTIFY_START_PENDING, SERVICE_NOTIFY_RUNNING,
                                  SERVICE_NOTIFY_STOP_PENDING, SERVICE_NOTIFY_STOPPED}));

  // OnStart runs beside the controls, so its line is checked on its own: after running was
  // reported, and with the manager already reporting running.
  Lines lines = Record();
  const auto started = std::find(lines.begin(), lines.end(), "start state=4");
  ASSERT_NE(started, lines.end());
  EXPECT_GE(std::distance(lines.begin(), started), 2);
  lines.erase(started);
  EXPECT_EQ(lines, (Lines{
                       "status state=2 controls=0 checkpoint=1 wait=10000",
                       "status state=4 controls=0x81 checkpoint=0 wait=0",
                       "control=4 result=120",
                       "control=128 result=120",
                       "control=255 result=120",
                       "status state=3 controls=0x81 checkpoint=2 wait=30000",
                       // OnStop runs in stop pending, before the stop event is set.
                       "stop event=clear state=3",
                       // The control thread reports the state it finds before the stop event
                       // wakes the service thread, which reports stopped, once.
                       "status state=3 controls=0x81 checkpoint=3 wait=0",
                       "status state=1 controls=0x81 checkpoint=0 wait=0",
                   }));

  EXPECT_EQ(manager.Uninstall(), 0);
  CVtServiceManager after;
  EXPECT_EQ(after.Attach(name()), kServiceDoesNotExist);
}

TEST_F(VtService, WithoutStopEventStopsAsSoonAsOnStartReturns) {
  StatusLog log;  // outlives the manager's subscription
  CVtServiceManager manager;
  ASSERT_NO_FATAL_FAILURE(InstallAndWatch(manager, log, L"no-stop-event"));

  ASSERT_EQ(StartService(manager), 0);
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_RUNNING));
  vt::unique_handle process = OpenServiceProcess();
  ASSERT_TRUE(process);
  startGate_.Set();
  ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_STOPPED));
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);

  EXPECT_EQ(log.States(), (States{SERVICE_NOTIFY_STOPPED, SERVICE_NOTIFY_START_PENDING, SERVICE_NOTIFY_RUNNING,
                                  SERVICE_NOTIFY_STOPPED}));
  EXPECT_EQ(Record(), (Lines{
                          "status state=2 controls=0 checkpoint=1 wait=10000",
                          "status state=4 controls=0x81 checkpoint=0 wait=0",
                          "start state=4",
                          "status state=1 controls=0x81 checkpoint=0 wait=0",
                      }));
}

TEST_F(VtService, AttachToMissingServiceStaysAttachedAndInstallCreatesIt) {
  CVtServiceManager manager;
  ASSERT_EQ(manager.Attach(name()), kServiceDoesNotExist);
  EXPECT_EQ(manager.Attach(name()), kAlreadyInitialized);
  ASSERT_EQ(Install(manager, L"stop-event"), 0);
  SERVICE_STATUS status = {};
  ASSERT_EQ(manager.QueryStatus(&status), 0);
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));

  manager.Detach();
  EXPECT_EQ(manager.Attach(name()), 0);
}

TEST_F(VtService, UnattachedObjectRefusesWork) {
  StatusLog log;
  CVtServiceManager manager;
  SERVICE_STATUS status = {};
  CVtServiceManager::_SERVICE_CREATE_CONFIG config = {};
  const struct {
    const char* operation;
    std::function<long()> call;
    long expected;
  } cases[] = {
      {"Stop", [&] { return manager.Stop(); }, kInvalidState},
      {"Control", [&] { return manager.Control(SERVICE_CONTROL_INTERROGATE, &status); }, kInvalidState},
      {"ChangeConfig", [&] { return manager.ChangeConfig(SERVICE_CONFIG_DESCRIPTION, nullptr); }, kInvalidState},
      {"QueryStatus", [&] { return manager.QueryStatus(&status); }, kInvalidState},
      {"Subscribe",
       [&] {
         return manager.SubscribeServiceChangeNotifications(&StatusLog::OnStatus, &log, SC_EVENT_STATUS_CHANGE);
       },
       kInvalidState},
      {"Start", [&] { return manager.Start(0, nullptr); }, E_FAIL},
      {"Install", [&] { return manager.Install(config); }, E_FAIL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.operation;
}

TEST_F(VtService, UninstallEndsTheSubscriptionFirst) {
  StatusLog log;  // outlives the manager's subscription
  CVtServiceManager manager;
  ASSERT_NO_FATAL_FAILURE(InstallAndWatch(manager, log, L"stop-event"));

  ASSERT_EQ(manager.Uninstall(), 0);
  // The service is gone at once: no handle of the subscription keeps it marked for deletion.
  CVtServiceManager after;
  EXPECT_EQ(after.Attach(name()), kServiceDoesNotExist);
  EXPECT_EQ(log.Seen(), (States{SERVICE_NOTIFY_STOPPED}));
}

TEST_F(VtService, ResubscribingEndsTheEarlierSubscription) {
  StatusLog earlier;
  StatusLog later;
  CVtServiceManager manager;
  ASSERT_NO_FATAL_FAILURE(InstallAndWatch(manager, earlier, L"no-stop-event"));
  ASSERT_EQ(manager.SubscribeServiceChangeNotifications(&StatusLog::OnStatus, &later, SC_EVENT_STATUS_CHANGE), 0);

  ASSERT_EQ(StartService(manager), 0);
  ASSERT_TRUE(later.WaitFor(SERVICE_NOTIFY_RUNNING));
  startGate_.Set();
  ASSERT_TRUE(later.WaitFor(SERVICE_NOTIFY_STOPPED));
  EXPECT_EQ(earlier.Seen(), (States{SERVICE_NOTIFY_STOPPED}));
}

}  // namespace
