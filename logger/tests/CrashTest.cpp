// Crashes of a host process (the test peer) end in a minidump, reach the collector as CRASH
// records with the dump in base64, and end the process with a non-zero code; what could not be
// sent is sent again at the next start; with silence mode off the crash reporter posts it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "core/UniqueHandle.h"
#include "logger/CrashReport.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

constexpr char kKey[] = "crashkey";

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = logger_test::UsePrivateTempFolder();
    collector_.UseForLibrary();
  }
  // The peer runs in its temporary folder, so nothing it needs can be found relative to the
  // current directory (the crash reporter must be found beside the library).
  DWORD RunPeer(const char* mode, int environment = 1, bool silence = true) {
    // The peer gets "mode key environment silence", for example "av crashkey 1 1", and runs in the
    // test's temporary folder.
    return logger_test::RunChild(
        L"QueltVodidLoggerPeer.exe",
        AnsiToWide(std::string(mode) + " " + kKey + " " + std::to_string(environment) + " " + (silence ? "1" : "0")),
        temp_);
  }
  std::vector<Json::Value> Crashes(size_t atLeast, const std::string& suffix = "") {
    std::vector<Json::Value> crashes;
    // Up to 60 s, each pass waits for one more entry than the last pass saw and rebuilds the crash
    // list from scratch. At the deadline whatever was found is returned, even if short. Crashes(0)
    // makes a single pass.
    const auto deadline = GetTickCount64() + 60000;
    size_t entries = 0;
    do {
      crashes.clear();
      const Json::Value received = collector_.WaitReceived(entries + 1, suffix);
      entries = received.size();
      for (const Json::Value& entry : received) {
        if (entry["kind"].asString() == "crash") crashes.push_back(entry["records"][0]);
      }
    } while (crashes.size() < atLeast && GetTickCount64() < deadline);
    return crashes;
  }
  std::wstring DumpFolder() { return logger_test::ProjectFolderOf(kKey) + L"\\dmpfile"; }
  bool CallbackRan() { return GetFileAttributesW((temp_ + L"\\crash-callback.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::wstring temp_;
  logger_test::Collector collector_;
};

// One crash kind per test: the peer crashes that way and the report must arrive in full.
class CrashKindTest : public CrashTest {
 protected:
  void Check(const char* mode, const char* exception, DWORD exitCode, const char* assertInfo) {
    const DWORD code = RunPeer(mode);
    EXPECT_NE(code, 0u);
    // Only the low byte of the exit code is compared: 0xC0000005 and the process code must agree
    // on 0x05.
    EXPECT_EQ(code & 0xFF, exitCode & 0xFF);
    EXPECT_TRUE(CallbackRan());
    const auto crashes = Crashes(1);
    ASSERT_EQ(crashes.size(), 1u);
    const Json::Value& crash = crashes.back();
    EXPECT_EQ(crash["logType"].asString(), "CRASH");
    EXPECT_EQ(crash["logLevel"].asString(), "FATAL");
    EXPECT_EQ(crash["body"].asString(), std::string("windowsCrash: ") + exception);
    EXPECT_EQ(crash["SymMethod"].asString(), "breakpad");
    EXPECT_EQ(crash["CrashStyle"].asString(), "windows-cpp");
    EXPECT_EQ(crash["DeviceModel"].asString(), "Windows(PC)");
    EXPECT_EQ(crash["projectName"].asString(), kKey);
    EXPECT_EQ(crash["projectVersion"].asString(), "3.1.0.0");
    EXPECT_EQ(crash["peerField"].asString(), "peer value");
    // 36 is the length of UUID text with hyphens.
    EXPECT_EQ(crash["SessionID"].asString().size(), 36u);
    EXPECT_FALSE(crash.isMember("resend"));
    // The collector marks dmpData as decoding to a minidump.
    EXPECT_TRUE(crash["dmpData"]["mdmp"].asBool()) << "the dump decodes to a minidump";
    if (assertInfo) {
      EXPECT_EQ(crash["AssertInfo"].asString(), assertInfo);
    } else {
      EXPECT_FALSE(crash.isMember("AssertInfo"));
    }
    // A delivered crash must leave neither the dump nor its record file behind.
    EXPECT_TRUE(logger_test::FilesIn(DumpFolder()).empty()) << "sent crashes leave no files";
  }
};

TEST_F(CrashKindTest, AccessViolation) { Check("av", "EXCEPTION_ACCESS_VIOLATION", 0xC0000005, nullptr); }
TEST_F(CrashKindTest, PureVirtualCall) { Check("purecall", "EXCEPTION_NONCONTINUABLE_EXCEPTION", 0xC0000025, nullptr); }
TEST_F(CrashKindTest, InvalidParameter) {
  Check("invalidparam", "EXCEPTION_INVALID_PARAMETER", 0xC000000D,
        "expression: buffer != nullptr file: peer.cpp function: peer_copy line: 42");
}
TEST_F(CrashKindTest, Terminate) { Check("terminate", "UNKNOWN_EXCEPTION", 1, nullptr); }

TEST_F(CrashTest, UnsentCrashIsResentAtTheNextStart) {
  // The collector answers the crash delivery with status 500, so the dump and its record stay on
  // disk.
  collector_.Script(logger_test::ParseJson(R"([{"route":"log","kind":"crash","status":500}])"));
  EXPECT_NE(RunPeer("av"), 0u);
  const auto files = logger_test::FilesIn(DumpFolder());
  ASSERT_EQ(files.size(), 2u) << "the dump and its record stay";
  // The dump name is the shorter one: "<36 chars>.dmp" has 40 characters and its ".dat" record has
  // 44.
  const std::wstring dump = files[0].size() < files[1].size() ? files[0] : files[1];
  EXPECT_EQ(dump.size(), 36u + 4u) << "<session id>.dmp";
  EXPECT_EQ(files[0].size() < files[1].size() ? files[1] : files[0], dump + L".dat");

  // A plain start sends the stored crash again, which is the second crash the collector sees.
  EXPECT_EQ(RunPeer("start"), 0u) << "the resend emptied the dump folder";
  const auto crashes = Crashes(2);
  ASSERT_EQ(crashes.size(), 2u);
  EXPECT_EQ(crashes[1]["resend"].asString(), "true");
  EXPECT_EQ(crashes[1]["body"].asString(), "windowsCrash: EXCEPTION_ACCESS_VIOLATION");
  EXPECT_EQ(crashes[1]["SessionID"].asString(), crashes[0]["SessionID"].asString());
  EXPECT_TRUE(crashes[1]["dmpData"]["mdmp"].asBool());
  EXPECT_TRUE(logger_test::FilesIn(DumpFolder()).empty());
}

TEST_F(CrashTest, GovernmentCloudSendsTheDumpAsUserText) {
  EXPECT_NE(RunPeer("av", 0), 0u);
  // Environment 0 is passed to the peer, and the collector is read on the "-gov" suffix.
  const auto crashes = Crashes(1, "-gov");
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_TRUE(crashes[0]["UserTxtData"]["mdmp"].asBool());
  EXPECT_FALSE(crashes[0].isMember("dmpData"));
}

TEST_F(CrashTest, CrashReporterPostsWhenSilenceModeIsOff) {
  EXPECT_NE(RunPeer("av", 1, false), 0u);
  const auto crashes = Crashes(1);
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0]["reportedBy"].asString(), "crashReporter");
  EXPECT_EQ(crashes[0]["body"].asString(), "windowsCrash: EXCEPTION_ACCESS_VIOLATION");
  EXPECT_TRUE(crashes[0]["dmpData"]["mdmp"].asBool());
  EXPECT_TRUE(logger_test::FilesIn(DumpFolder()).empty()) << "the reporter deleted what it sent";
}

TEST_F(CrashTest, SwitchedOffCrashesCallBackAndLeaveNothing) {
  // The settings reply switches crash off, so the callback still runs but no dump or record is
  // kept or sent.
  collector_.Script(logger_test::ParseJson(
      R"([{"route":"logsconf","status":200,"body":"{\"result\":{\"log\":{\"enable\":true},\"session\":{\"enable\":true},\"crash\":{\"enable\":false}}}"}])"));
  EXPECT_NE(RunPeer("av"), 0u);
  EXPECT_TRUE(CallbackRan());
  EXPECT_TRUE(logger_test::FilesIn(DumpFolder()).empty());
  EXPECT_TRUE(Crashes(0).empty());
}

TEST(CrashReporterCommandLine, ArgumentsSurviveQuotesAndTrailingBackslashes) {
  const std::wstring reporter = L"C:\\Program Files\\Orlith\\crashReporter.exe";
  const std::wstring dump = L"C:\\dumps\\odd \"name\\";
  // The dump holds a quote and ends in a backslash, and the key also ends in a backslash.
  // CommandLineToArgvW must split the line back into exactly these six texts.
  const std::wstring line = BuildReporterCommandLine(reporter, "https://h/v2/log", true, dump, "key\\", false);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
  vt::unique_hlocal owner(arguments);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(std::wstring(arguments[0]), reporter);
  EXPECT_EQ(std::wstring(arguments[1]), L"https://h/v2/log");
  EXPECT_EQ(std::wstring(arguments[2]), L"1");
  EXPECT_EQ(std::wstring(arguments[3]), dump);
  EXPECT_EQ(std::wstring(arguments[4]), L"key\\");
  EXPECT_EQ(std::wstring(arguments[5]), L"0");
  EXPECT_EQ(line.back(), L' ');
  // Every argument is quoted and followed by one space, and the booleans are written as "0" and
  // "1".
  EXPECT_EQ(BuildReporterCommandLine(L"r", "u", false, L"d", "k", true), L"\"r\" \"u\" \"0\" \"d\" \"k\" \"1\" ");
}

TEST(CrashHandler, BreakpointIsLeftToTheSystemAndNamesAreKnown) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_BREAKPOINT;
  EXCEPTION_POINTERS pointers{&record, nullptr};
  // A breakpoint is not handled, so the search moves on to other handlers or a debugger.
  EXPECT_EQ(HandleException(&pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(ExceptionName(&pointers), "EXCEPTION_BREAKPOINT");
  record.ExceptionCode = 0x12345678;
  EXPECT_EQ(ExceptionName(&pointers), "UNKNOWN_EXCEPTION");
  EXPECT_EQ(ExceptionName(nullptr), "UNKNOWN_EXCEPTION");
}

TEST(CrashHandler, NoDumpBeforeCrashReportingHasItsFolder) {
  logger_test::UsePrivateTempFolder();
  SetDumpFolder(L"");
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  EXCEPTION_POINTERS pointers{&record, nullptr};
  // With an empty dump folder nothing is written, not even at the root of the current drive, which
  // is what the next check looks at.
  EXPECT_FALSE(WriteMinidump(&pointers, nullptr));
  const std::wstring rootDump = L"\\" + AnsiToWide(SessionId()) + L".dmp";
  EXPECT_EQ(GetFileAttributesW(rootDump.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace plovra::logger
