/*
 * Gives each logger test a private temp tree, a client for the local HTTPS collector, and helpers
 * to list files and run child programs. A Collector reads the port and test CA that the collector
 * fixture writes into logger-collector beside the bin folder, and the first Collector of the
 * process adds that CA to the machine's Root store. Each Collector's tenant is the current test
 * name plus eight characters of a new UUID text, and every URL it builds carries that tenant, so
 * tests share one collector without seeing each other's traffic.
 */
#include "logger/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <wincrypt.h>

#include <chrono>

#include "core/UniqueHandle.h"
#include "logger/HttpTransport.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace logger_test {

namespace {

std::string ReadText(const std::wstring& path) { return plovra::logger::ReadWholeFile(path); }

std::wstring CollectorState() { return BinFolder() + L"\\..\\logger-collector"; }

// Builds "Suite-Test" and turns every character that is neither alphanumeric nor '-' into '_', so
// "A/B" becomes "A_B"; the result names a folder and a URL path segment, and is "no-test" outside
// a running test.
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "no-test";
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  }
  return name;
}

// Deletes depth first and ignores every failure; attributes are reset to normal so read-only files
// can go, and the folder itself is removed only after its contents.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// The collector's certificate is issued by a test CA that Wine's TLS checks must trust.
void TrustTestCa() {
  const std::string pem = ReadText(CollectorState() + L"\\ca.pem");
  ASSERT_FALSE(pem.empty()) << "the collector fixture did not run";
  // The first call, with no buffer, only reports the DER size; the second fills a buffer of that
  // size.
  DWORD size = 0;
  ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                   &size, nullptr, nullptr));
  std::vector<BYTE> der(size);
  ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                   &size, nullptr, nullptr));
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  ASSERT_NE(store, nullptr);
  // CERT_STORE_ADD_USE_EXISTING makes adding an already present certificate succeed, so reruns on
  // the same machine pass.
  EXPECT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                               CERT_STORE_ADD_USE_EXISTING, nullptr));
  CertCloseStore(store, 0);
}

}  // namespace

std::wstring BinFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  return path;
}

// The parent is made first because CreateDirectoryW makes one level only, and an existing folder
// is accepted. Setting TMP and TEMP in this process moves GetTempPathW, and with it the library's
// files, into the test's folder.
std::wstring UsePrivateTempFolder() {
  const std::wstring parent = BinFolder() + L"\\logger-test-tmp";
  CreateDirectoryW(parent.c_str(), nullptr);
  const std::wstring folder = parent + L"\\" + plovra::logger::AnsiToWide(TestName());
  RemoveTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  SetEnvironmentVariableW(L"TMP", folder.c_str());
  SetEnvironmentVariableW(L"TEMP", folder.c_str());
  return folder;
}

std::wstring ProjectFolderOf(const std::string& projectKey) {
  wchar_t temp[MAX_PATH] = {};
  // GetTempPathW ends its result with a backslash, which is why "Ravelog" follows with no
  // separator.
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"Ravelog\\" + plovra::logger::AnsiToWide(projectKey);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  // A missing folder gives an empty list; subfolders are left out.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

Collector::Collector() : tenant_(TestName() + "-" + plovra::logger::MakeUuidText().substr(0, 8)) {
  // Only the first Collector of the process adds the CA.
  static bool trusted = false;
  if (!trusted) {
    TrustTestCa();
    trusted = true;
  }
  // atoi gives 0 for a missing or empty port file, which the next check turns into a failure.
  port_ = atoi(ReadText(CollectorState() + L"\\port").c_str());
  EXPECT_NE(port_, 0) << "the collector fixture did not run";
}

std::string Collector::Base(const std::string& suffix) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + tenant_ + suffix;
}

std::string Collector::DeadBase() { return "https://127.0.0.1:1/nobody"; }

std::string Collector::Control(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/control/" + path;
}

void Collector::Script(const Json::Value& replies, const std::string& suffix) const {
  Json::FastWriter writer;
  const std::string body = writer.write(replies);
  plovra::logger::PlovraMemoryStream request;
  request.Write(body.data(), static_cast<int32_t>(body.size()));
  plovra::logger::PlovraMemoryStream response;
  const std::wstring url = plovra::logger::AnsiToWide(Control(tenant_ + suffix + "/script"));
  // The ASSERT only ends Script, not the calling test, though the failure is still recorded.
  ASSERT_GE(plovra::logger::HttpPost(url, nullptr, &request, &response), 0) << "collector control failed";
}

Json::Value Collector::WaitReceived(size_t count, const std::string& suffix) const {
  // Each GET asks the collector to hold up to 3000 ms for count entries; the loop repeats until
  // they exist or 60 s pass, and a failed GET keeps the previous value. The result can hold fewer
  // than count entries, so callers check its size.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Json::Value received;
  do {
    plovra::logger::PlovraMemoryStream response;
    const std::wstring url = plovra::logger::AnsiToWide(
        Control(tenant_ + suffix + "/received?min=" + std::to_string(count) + "&timeout_ms=3000"));
    if (plovra::logger::HttpGet(url, nullptr, &response) >= 0) received = ParseJson(response.Text());
  } while (received.size() < count && std::chrono::steady_clock::now() < deadline);
  return received;
}

void Collector::UseForLibrary() const {
  for (const wchar_t* name : {L"QUELTVODID_API_BASE_ALPHA", L"QUELTVODID_API_BASE_BETA", L"QUELTVODID_API_BASE_REAL",
                              L"QUELTVODID_SETTINGS_BASE_ALPHA", L"QUELTVODID_SETTINGS_BASE_BETA",
                              L"QUELTVODID_SETTINGS_BASE_REAL"}) {
    // All six variables get the same base; child processes started afterwards inherit them.
    SetEnvironmentVariableW(name, plovra::logger::AnsiToWide(Base()).c_str());
  }
  SetEnvironmentVariableW(L"QUELTVODID_API_BASE_GOV", plovra::logger::AnsiToWide(Base("-gov")).c_str());
}

std::vector<Json::Value> RecordsOf(const Json::Value& received) {
  std::vector<Json::Value> records;
  for (const Json::Value& entry : received) {
    if (entry["route"].asString() != "log") continue;
    for (const Json::Value& record : entry["records"]) records.push_back(record);
  }
  return records;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  // The parse verdict is dropped; callers judge the value's shape, such as its size.
  reader.parse(text, value);
  return value;
}

DWORD RunChild(const std::wstring& program, const std::wstring& arguments, const std::wstring& currentDirectory) {
  const std::wstring path = BinFolder() + L"\\" + program;
  // The quoted full path doubles as the first command-line word; data() gives the writable buffer
  // CreateProcessW requires.
  std::wstring commandLine = L"\"" + path + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << plovra::logger::WideToUtf8(path) << ": " << GetLastError();
    // 0xFFFFFFFF marks a start failure already reported through ADD_FAILURE.
    return 0xFFFFFFFF;
  }
  vt::unique_handle processHandle(process.hProcess);
  vt::unique_handle threadHandle(process.hThread);
  WaitForSingleObject(processHandle.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(processHandle.get(), &code);
  return code;
}

}  // namespace logger_test
