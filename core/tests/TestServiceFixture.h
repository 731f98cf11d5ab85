// Test support for the service tests: a real service (VtCoreTestService.exe) under the service
// control manager, and a log of the status notifications a subscription delivers.
//
// TestServiceFixture names the service after the running test and this process, so tests run in
// parallel in one prefix, and deletes the service when the test ends, whatever happened.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "core/VtServiceManager.h"
#include "core/VtString.h"
#include "core/VtSync.h"

inline constexpr long kServiceDoesNotExist = static_cast<long>(0x80070424);

// Collects the SERVICE_NOTIFY_* values of one subscription.
class StatusLog {
 public:
  static VOID CALLBACK OnStatus(DWORD notify, PVOID context) { static_cast<StatusLog*>(context)->Add(notify); }

  // Waits until `notify` arrives after the one the previous WaitFor found. The bound only keeps a
  // broken service from hanging the run.
  bool WaitFor(DWORD notify) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (; next_ < seen_.size(); ++next_) {
        if (seen_[next_] == notify) {
          ++next_;
          return true;
        }
      }
      return false;
    });
  }

  std::vector<DWORD> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // The notifications with repeats in a row folded into one: the system reports a state again
  // when the service re-reports it.
  std::vector<DWORD> States() {
    std::vector<DWORD> states;
    for (DWORD notify : Seen()) {
      if (states.empty() || states.back() != notify) states.push_back(notify);
    }
    return states;
  }

 private:
  void Add(DWORD notify) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(notify);
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DWORD> seen_;
  size_t next_ = 0;
};

class TestServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    VtFormat(name_, ARRAYSIZE(name_), L"VtCoreTest.%S.%lu", test->name(), GetCurrentProcessId());
    wchar_t folder[MAX_PATH];
    GetTempPathW(ARRAYSIZE(folder), folder);
    VtFormat(recordPath_, ARRAYSIZE(recordPath_), L"%s%s.txt", folder, name_);
    // A run that crashed left its service behind, and Wine soon reuses process ids.
    RemoveService();
    startGate_.Create(true, false, GateName(L"start").c_str());
    stopGate_.Create(true, false, GateName(L"stop").c_str());
  }

  void TearDown() override {
    // A service parked at a gate can then end.
    startGate_.Set();
    stopGate_.Set();
    RemoveService();
  }

  // Installs VtCoreTestService.exe, from this program's folder, as the test's service.
  long Install(CVtServiceManager& manager, const wchar_t* mode) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, ARRAYSIZE(program));
    *(wcsrchr(program, L'\\') + 1) = L'\0';
    wchar_t command[3 * MAX_PATH];
    VtFormat(command, ARRAYSIZE(command), L"\"%sVtCoreTestService.exe\" %s %s \"%s\"", program, name_, mode,
             recordPath_);
    CVtServiceManager::_SERVICE_CREATE_CONFIG config = {
        name_, name_, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
        nullptr, command, nullptr, nullptr, nullptr, nullptr};
    return manager.Install(config);
  }

  // Installs the test service in the given mode and subscribes log to its status; returns once
  // log has seen the "stopped" that every subscription reports first.
  void InstallAndWatch(CVtServiceManager& manager, StatusLog& log, const wchar_t* mode) {
    ASSERT_EQ(manager.Attach(name()), kServiceDoesNotExist);
    ASSERT_EQ(Install(manager, mode), 0);
    ASSERT_EQ(manager.SubscribeServiceChangeNotifications(&StatusLog::OnStatus, &log, SC_EVENT_STATUS_CHANGE), 0);
    ASSERT_TRUE(log.WaitFor(SERVICE_NOTIFY_STOPPED));
  }

  // Starts the service. Wine lets one service start at a time and gives up on the others after
  // 3 s with ERROR_SERVICE_DATABASE_LOCKED; tests start services in parallel, so that one is retried.
  long StartService(CVtServiceManager& manager) {
    constexpr long kDatabaseLocked = static_cast<long>(0x8007041F);
    long result = kDatabaseLocked;
    for (int attempt = 0; attempt < 20 && result == kDatabaseLocked; ++attempt) result = manager.Start(0, nullptr);
    return result;
  }

  // The running service's process, to wait for its end (null when it does not run).
  vt::unique_handle OpenServiceProcess() const {
    vt::unique_sc_handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    vt::unique_sc_handle service(scm ? OpenServiceW(scm.get(), name_, SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    if (!service || !QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                          sizeof(status), &needed)) {
      return vt::unique_handle();
    }
    return vt::unique_handle(OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId));
  }

  // The lines the service recorded.
  std::vector<std::string> Record() const {
    std::vector<std::string> lines;
    std::ifstream file{std::filesystem::path(recordPath_)};
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  void RemoveService() {
    CVtServiceManager cleanup;
    if (cleanup.Attach(name_) == 0) {
      SERVICE_STATUS status = {};
      if (cleanup.QueryStatus(&status) == 0 && status.dwCurrentState != SERVICE_STOPPED) cleanup.Stop();
      cleanup.Uninstall();
    }
    DeleteFileW(recordPath_);
  }

  std::wstring GateName(const wchar_t* which) const { return std::wstring(L"Global\\") + name_ + L"." + which; }

  const wchar_t* name() const { return name_; }

  CVtEvent startGate_;
  CVtEvent stopGate_;

 private:
  wchar_t name_[128] = {};
  wchar_t recordPath_[MAX_PATH] = {};
};
