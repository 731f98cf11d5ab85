// Version text, UTF-8 check and text conversions; the SDK files and the device id.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

// The library's own version, not the host's project version.
TEST(SdkHelpers, VersionIsTheLibrarysOwn) { EXPECT_EQ(GetSdkVersion(), "2.1.0.1"); }

// In the case "\xE2\x82" "A", the literal is split so the hex escape does not take in the A.
TEST(SdkHelpers, Utf8CheckTable) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\x80", false},
      {"ab\xC3", false},           // two-byte lead at the very end
      {"\xE2\x82\xAC", true},      // euro sign
      {"\xE2\x82" "A", false},     // bad continuation
      {"\xF0\x9F\x98\x80", true},  // four bytes
      {"\xF8\x80\x80\x80\x80", false},
  };
  // The message gives the size rather than the text because the text may be invalid UTF-8.
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << "case of " << c.text.size() << " bytes";
}

TEST(SdkHelpers, ConversionsRoundTrip) {
  EXPECT_EQ(AnsiToWide(""), L"");
  // U+20AC is the euro sign from the table above; both directions must give the same bytes.
  EXPECT_EQ(WideToUtf8(L"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToWide("\xE2\x82\xAC"), L"\u20AC");
  EXPECT_EQ(AnsiToUtf8("abc"), "abc");
  EXPECT_EQ(WideToNarrow(L"abc"), "abc");
}

TEST(SdkFiles, DeviceIdIsMadeOnceAndKept) {
  logger_test::UsePrivateTempFolder();
  const std::string first = GetDeviceId();
  // The id is 36 characters, the length of UUID text.
  EXPECT_EQ(first.size(), 36u);
  // The second call gives the stored id rather than making a new one.
  EXPECT_EQ(GetDeviceId(), first);
  EXPECT_EQ(ReadFirstLine(SdkRoot() + L"\\deviceId.db"), first);
}

TEST(SdkFiles, ConcurrentFirstUseGivesOneDeviceId) {
  logger_test::UsePrivateTempFolder();
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  // Eight threads ask at the same moment; they must all get the same id, so only one is made and
  // stored.
  for (auto& id : ids) threads.emplace_back([&id] { id = GetDeviceId(); });
  for (auto& thread : threads) thread.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
  EXPECT_EQ(GetDeviceId(), ids.front());
}

TEST(SdkFiles, DeviceIdKeepsTheStoredLineEnd) {
  logger_test::UsePrivateTempFolder();
  ASSERT_TRUE(WriteTextFile(SdkRoot() + L"\\deviceId.db", "stored-id\n"));
  // The stored line comes back as written, with its "\n".
  EXPECT_EQ(GetDeviceId(), "stored-id\n");
}

TEST(SdkFiles, SmallFileOperations) {
  logger_test::UsePrivateTempFolder();
  const std::wstring empty = SdkRoot() + L"\\empty";
  HANDLE file = CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // An empty file and a missing file both read as empty text.
  EXPECT_EQ(ReadWholeFile(empty), "");
  EXPECT_EQ(ReadWholeFile(SdkRoot() + L"\\missing"), "");

  WriteCrashMessageFile("key", "{\"EN\":\"x\"}\n");
  const std::wstring messages = ProjectFolder("key") + L"\\crashlogmessage.dat";
  // The "\n" at the end is written as "\r\n"; writing empty text then removes the file.
  EXPECT_EQ(ReadWholeFile(messages), "{\"EN\":\"x\"}\r\n");
  WriteCrashMessageFile("key", "");
  EXPECT_EQ(GetFileAttributesW(messages.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SdkFiles, SdkLogStaysOffUnlessSwitchedOn) {
  logger_test::UsePrivateTempFolder();
  const std::wstring log = SdkRoot() + L"\\log\\queltcloud-windows-sdk.log";
  SetSdkLogEnabled(false);
  // While switched off, writing does not even create the log file.
  WriteSdkLog("nothing");
  EXPECT_EQ(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
  SetSdkLogEnabled(true);
  WriteSdkLog("line");
  // Each entry has text before the message and ends with "\r\n".
  EXPECT_NE(ReadWholeFile(log).find(" line\r\n"), std::string::npos);
  SetSdkLogEnabled(false);
}

TEST(SdkFiles, LogSwitchIsOnOnlyForTheDwordOne) {
  // A key of this test's own, so parallel tests never see it.
  const std::wstring key = L"Software\\OrlithTests\\" + AnsiToWide(MakeUuidText());
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  // For the "string 1" case, size 4 is the two bytes of L"1" plus the two of its terminator.
  const DWORD one = 1, two = 2;
  struct Case {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
    bool on;
  } cases[] = {
      {"missing", REG_NONE, nullptr, 0, false},
      {"dword 1", REG_DWORD, &one, sizeof(one), true},
      {"dword 2", REG_DWORD, &two, sizeof(two), false},
      {"string 1", REG_SZ, L"1", 4, false},
  };
  for (const auto& c : cases) {
    // The value is deleted each round so no case sees the one before it; "missing" writes nothing.
    RegDeleteValueW(handle, L"EnableLogging");
    if (c.data) {
      RegSetValueExW(handle, L"EnableLogging", 0, c.type, static_cast<const BYTE*>(c.data), c.size);
    }
    // Only a REG_DWORD equal to 1 turns the switch on; a 2 or a string "1" leaves it off.
    EXPECT_EQ(ReadSdkLogSwitch(key.c_str()), c.on) << c.name;
  }
  RegCloseKey(handle);
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

TEST(SdkFiles, OsNameHasNameAndVersion) {
  const std::string name = OsName();
  // rfind at position 0 checks that the name starts with "Windows".
  EXPECT_EQ(name.rfind("Windows", 0), 0u) << name;
  EXPECT_NE(name.find('('), std::string::npos) << name;
}

}  // namespace
}  // namespace plovra::logger
