// Shared helpers of the logger tests: a fresh temporary folder per test (the library's files
// land there), the local HTTPS collector (its base URL per test, scripted replies, what it
// received) and child processes that run the library as a host would.
#pragma once

#include <windows.h>

#include <json/json.h>

#include <string>
#include <vector>

namespace logger_test {

// Folder of the test programs (build/bin).
std::wstring BinFolder();

// Makes <bin>\logger-test-tmp\<test name> empty and points TMP and TEMP at it, so the library's
// "Ravelog" tree is private to the test. Returns that folder.
std::wstring UsePrivateTempFolder();
// <temp>Ravelog\<projectKey> of the private temp folder.
std::wstring ProjectFolderOf(const std::string& projectKey);
std::vector<std::wstring> FilesIn(const std::wstring& folder);

// The collector started by the test fixture; each test is its own tenant.
class Collector {
 public:
  Collector();
  // "https://127.0.0.1:<port>/<tenant>": a base address for the library.
  std::string Base(const std::string& suffix = "") const;
  // A base on a closed port: nothing answers there.
  static std::string DeadBase();
  // Replies for the tenant's next requests, in order, e.g. {"route":"log","status":500}.
  void Script(const Json::Value& replies, const std::string& suffix = "") const;
  // What the tenant received, once there are at least count entries (bounded wait).
  Json::Value WaitReceived(size_t count, const std::string& suffix = "") const;
  // Points every collector address of the library at this tenant (environment variables,
  // inherited by child processes); the government endpoint gets the tenant "<tenant>-gov".
  void UseForLibrary() const;
  const std::string& Tenant() const { return tenant_; }

 private:
  std::string Control(const std::string& path) const;
  int port_ = 0;
  std::string tenant_;
};

// Every record the tenant's log posts carried, in arrival order.
std::vector<Json::Value> RecordsOf(const Json::Value& received);
Json::Value ParseJson(const std::string& text);

// Runs <bin>\<program> with arguments (in currentDirectory when given) and returns its exit code.
DWORD RunChild(const std::wstring& program, const std::wstring& arguments, const std::wstring& currentDirectory = L"");

}  // namespace logger_test
