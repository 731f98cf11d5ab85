/*
 * Support code for the tests: GUID-based unique names, file reading, and a temporary folder and a
 * registry product key that are both removed in their destructors. It also starts the peer program
 * next to the test executable with every argument quoted, and can wait for its exit code or end it
 * if it is still running.
 */
#include "common/tests/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ZarnProductKey.h"
#include "common/ZarnSmallServices.h"

namespace test {

std::wstring UniqueName(const wchar_t* prefix) {
  std::wstring guid;
  NewGuidString(guid);
  std::wstring digits;
  for (wchar_t c : guid) {
    // Any character that is not a hex digit is dropped, so the name is a plain prefix followed by
    // digits.
    if (iswxdigit(c)) digits.push_back(c);
  }
  return std::wstring(prefix) + digits;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::ostringstream content;
  // If the file cannot be opened, nothing is copied and the result is an empty string.
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::istringstream content(ReadFileBytes(path));
  std::string line;
  while (std::getline(content, line)) {
    // std::getline splits only on LF, so the CR of a CRLF ending is removed here; a last line
    // without a newline is still kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH] = {};
  // GetTempPathW returns a path ending in a backslash, so the unique name is appended directly.
  GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp) + UniqueName(L"zarn-test-");
  std::filesystem::create_directories(std::filesystem::path(path_));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when something in the folder cannot
  // be removed.
  std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

TestProductKey::TestProductKey()
    : path_(std::wstring(L"Software\\Quelt Vodid Corporation\\") + UniqueName(L"OrlithTest-")) {
  SetProductKeyPathForTesting(path_.c_str());
}

TestProductKey::~TestProductKey() {
  // Deletes the test's whole key tree under HKLM, then passes nullptr to
  // SetProductKeyPathForTesting.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str());
  SetProductKeyPathForTesting(nullptr);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  // Quoting keeps an argument with spaces, such as "status: connected", as a single argv entry.
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // CreateProcessW needs a writable command-line buffer, so commandLine.data() is passed instead
  // of a constant string; no handles are inherited.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    // On failure process_ stays empty, so Started() is false and WaitForExit returns STILL_ACTIVE.
    return;
  }
  // The thread handle is owned only so that it gets closed.
  vt::unique_handle thread(info.hThread);
  process_.reset(info.hProcess);
  id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
  // A zero timeout only tests whether the process is still running; after TerminateProcess, the
  // wait of up to 5 seconds lets it end before the test goes on.
  if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
  }
}

DWORD ChildProcess::WaitForExit(DWORD milliseconds) {
  // A process that was never started, a timeout and a failed wait all give STILL_ACTIVE, just like
  // a process that exits with 259.
  if (!process_ || WaitForSingleObject(process_.get(), milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

std::wstring PeerPath() {
  return GetModuleDirectory() + L"\\ZarnCommonTestPeer.exe";
}

DWORD RunPeer(const std::vector<std::wstring>& arguments) {
  ChildProcess peer(PeerPath(), arguments);
  return peer.WaitForExit();
}

std::wstring CopyPeerTo(const std::wstring& folder, const std::wstring& exeName) {
  const std::wstring target = folder + L"\\" + exeName;
  CopyFileW(PeerPath().c_str(), target.c_str(), FALSE);
  // VtCore.dll is copied next to the peer so the copy can load it from its own folder; existing
  // files are overwritten.
  CopyFileW((GetModuleDirectory() + L"\\VtCore.dll").c_str(), (folder + L"\\VtCore.dll").c_str(), FALSE);
  return target;
}

}  // namespace test
