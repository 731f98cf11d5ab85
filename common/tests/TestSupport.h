// Helpers of the common library's tests: unique names, a scratch folder, a test product key and
// the peer process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/UniqueHandle.h"

namespace test {

// A new GUID's 32 hex digits after `prefix`: unique per test and run.
std::wstring UniqueName(const wchar_t* prefix);

std::string ReadFileBytes(const std::wstring& path);
// Lines without their CR LF.
std::vector<std::string> ReadLines(const std::wstring& path);
bool Exists(const std::wstring& path);

// A fresh folder under the temp folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::wstring& Path() const { return path_; }
  std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Points the product key at a key of this test alone and deletes it at the end.
class TestProductKey {
 public:
  TestProductKey();
  ~TestProductKey();

 private:
  std::wstring path_;
};

// A started process; the destructor ends it when it still runs.
class ChildProcess {
 public:
  // `program` with the arguments, each quoted.
  ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments);
  ~ChildProcess();
  bool Started() const { return static_cast<bool>(process_); }
  DWORD Id() const { return id_; }
  // The exit code, or STILL_ACTIVE (259) when the process did not end in time.
  DWORD WaitForExit(DWORD milliseconds = 60000);

 private:
  vt::unique_handle process_;
  DWORD id_ = 0;
};

// "<bin>\ZarnCommonTestPeer.exe".
std::wstring PeerPath();
// Runs the peer to its end and returns its exit code.
DWORD RunPeer(const std::vector<std::wstring>& arguments);
// Copies the peer (and VtCore.dll it needs) into `folder` as `exeName`; returns the new path.
std::wstring CopyPeerTo(const std::wstring& folder, const std::wstring& exeName);

}  // namespace test
