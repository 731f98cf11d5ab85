/*
 * Tests the daily file logger through the FileLogger singleton, using a clock the test sets
 * through SetLogClockForTesting so that dates can be moved across midnight. Each fixture test
 * starts the logger on a scratch folder under a unique prefix, writes lines, and reads back
 * <prefix>_<yyyymmdd>.log. The checks cover line format, level names, length limits, the switch to
 * a new file when the date changes, and the pruning of old files at start. Other tests cover
 * several threads and peer processes writing together, the folder chosen by cloud mode, and the
 * EnableLogging product value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <regex>
#include <set>
#include <thread>

#include "common/ZarnFileLogger.h"
#include "common/ZarnProductKey.h"
#include "core/VtString.h"
#include "common/ZarnTrace.h"
#include "common/tests/TestSupport.h"

namespace {

// Atomic because writer threads read the clock through FixedClock while the test thread moves it
// between phases.
std::atomic<__time64_t> g_now{0};

__time64_t FixedClock() {
  return g_now;
}

// Turns calendar fields into a local time stamp. tm counts years from 1900 and months from 0, so
// 2026-12-09 gives tm_year 126 and tm_mon 11. tm_isdst = -1 lets _mktime64 decide daylight saving
// itself.
__time64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return _mktime64(&local);
}

// A logger writing into a scratch folder with a clock the test sets.
class DailyLog : public ::testing::Test {
 protected:
  // Every fixture test starts at 2026-12-09 08:11:23 local time, so today's file is
  // <prefix>_20261209.log. The unique prefix keeps this run's files apart from any others.
  void SetUp() override {
    g_now = LocalTime(2026, 12, 9, 8, 11, 23);
    SetLogClockForTesting(&FixedClock);
    logger_.prefix = test::UniqueName(L"T");
    logger_.directory = folder_.Path();
  }
  // Restores the real clock so that later tests and other fixtures are not pinned to the fixed
  // time.
  void TearDown() override { SetLogClockForTesting(nullptr); }

  // Builds the scratch path <prefix>_<date>.log that the logger is expected to use for a given
  // yyyymmdd date.
  std::wstring FileOf(const wchar_t* date) const { return folder_.Child(logger_.prefix + L"_" + date + L".log"); }
  void MakeFile(const std::wstring& name) const {
    // CREATE_NEW makes a new empty file and fails if the name already exists. The handle closes as
    // soon as file leaves scope.
    vt::unique_file file(CreateFileW(folder_.Child(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  }

  test::ScratchFolder folder_;
  // A reference to the process-wide logger, so every test reconfigures the same instance rather
  // than a fresh one.
  FileLogger& logger_ = FileLogger::GetInstance();
};

TEST_F(DailyLog, LevelledLineHasTimeThreadTagLevelAndMessage) {
  SetLogModuleTag(L"ZARNSVC");
  StartLoggingToDirectory(logger_);
  // %% yields a single percent sign, so the message ends in "5%".
  WriteLogLine(kLogInfo, kLogToFile, L"Logging %s %d%%", L"is", 5);
  WriteLogLine(kLogError, 0, L"flags without 2 write nothing");

  const std::vector<std::string> lines = test::ReadLines(FileOf(L"20261209"));
  ASSERT_FALSE(lines.empty());
  std::smatch match;
  // The expected line is the time, the thread id in hex inside parentheses, a tab, the module tag,
  // the decimal thread id, the level name and the message. Both ids must name the calling thread.
  ASSERT_TRUE(std::regex_match(lines.back(), match,
                               std::regex(R"(2026-12-09 08:11:23\(0x([0-9a-f]+)\)\t\[ZARNSVC\] \[tid=(\d+)\] \[INFO\] Logging is 5%)")))
      << lines.back();
  EXPECT_EQ(std::stoul(match[1], nullptr, 16), GetCurrentThreadId());
  EXPECT_EQ(std::stoul(match[2]), GetCurrentThreadId());
  // The file must begin with the "202" of the date rather than with a byte-order mark.
  EXPECT_EQ(test::ReadFileBytes(FileOf(L"20261209")).substr(0, 3), "202") << "no byte-order mark";
  for (const std::string& line : lines) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("flags without 2")));
}

TEST_F(DailyLog, TraceFormatCutsLongTextsWhileLevelledLinesKeepThemWhole) {
  StartLoggingToDirectory(logger_);
  const std::wstring longText(5000, L'x');
  TraceFormat(L"cut:%s", longText.c_str());
  WriteLogLine(kLogWarning, kLogToFile, L"whole:%s", longText.c_str());

  std::string cut;
  std::string whole;
  for (const std::string& line : test::ReadLines(FileOf(L"20261209"))) {
    if (line.find("\tcut:") != std::string::npos) cut = line.substr(line.find("cut:") + 4);
    if (line.find("whole:") != std::string::npos) whole = line.substr(line.find("whole:") + 6);
  }
  // Trace text is capped at 4095 characters including the 4-character "cut:" prefix, so 4091 x's
  // remain. The levelled line keeps all 5000.
  EXPECT_EQ(cut.size(), 4095u - 4u);
  EXPECT_EQ(whole.size(), 5000u);
}

TEST_F(DailyLog, LevelNames) {
  const std::pair<unsigned long, const wchar_t*> cases[] = {
      {0, L"DEBUG"}, {1, L"INFO"}, {2, L"WARN"}, {3, L"ERROR"}, {4, L"UNKNOWN"}, {0xFFFFFFFF, L"UNKNOWN"}};
  // Only levels 0 to 3 have names; 4 and the largest unsigned value both fall back to UNKNOWN.
  for (const auto& [level, name] : cases) EXPECT_STREQ(GetLogLevelName(level), name) << level;
}

TEST_F(DailyLog, LinesWrittenBeforeStartLeaveNoTrace) {
  TraceWrite("narrow");
  TraceWriteWide(L"wide");
  TraceFormat(L"format %d", 1);
  WriteLogLine(kLogError, kLogToFile, L"levelled");
  EXPECT_FALSE(IsTraceLoggingEnabled());
  // The logger was never started, so none of the four write paths may create a file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(folder_.Path())));
}

TEST_F(DailyLog, FirstLineAfterMidnightGoesToTheNewDaysFile) {
  g_now = LocalTime(2026, 12, 9, 23, 59, 59);
  StartLoggingToDirectory(logger_);
  WriteLogLine(kLogInfo, kLogToFile, L"before midnight");
  g_now = LocalTime(2026, 12, 10, 0, 0, 1);
  WriteLogLine(kLogInfo, kLogToFile, L"after midnight");

  const std::vector<std::string> oldDay = test::ReadLines(FileOf(L"20261209"));
  const std::vector<std::string> newDay = test::ReadLines(FileOf(L"20261210"));
  // The new day's file holds exactly two lines: the switch announcement naming the new file, then
  // the first line written after midnight.
  ASSERT_EQ(newDay.size(), 2u);
  EXPECT_THAT(newDay[0], ::testing::HasSubstr("Log file is changed. " + vt::ToUtf8(FileOf(L"20261210"))));
  EXPECT_THAT(newDay[1], ::testing::EndsWith("[INFO] after midnight"));
  EXPECT_THAT(oldDay.back(), ::testing::EndsWith("[INFO] before midnight"));
  EXPECT_EQ(GetCurrentLogFilePath(), FileOf(L"20261210"));
}

TEST_F(DailyLog, DateSwitchIsAnnouncedOnceWhenManyThreadsCrossMidnight) {
  g_now = LocalTime(2026, 12, 9, 23, 59, 59);
  StartLoggingToDirectory(logger_);
  g_now = LocalTime(2026, 12, 10, 0, 0, 1);
  std::vector<std::thread> writers;
  for (int i = 0; i < 6; ++i) writers.emplace_back([] { WriteLogLine(kLogInfo, kLogToFile, L"crossing"); });
  for (std::thread& writer : writers) writer.join();

  const std::vector<std::string> newDay = test::ReadLines(FileOf(L"20261210"));
  // All six threads see the new date, yet only one of them may write the announcement, and none of
  // the six lines may be lost.
  EXPECT_EQ(std::count_if(newDay.begin(), newDay.end(),
                          [](const std::string& line) { return line.find("Log file is changed.") != std::string::npos; }),
            1);
  EXPECT_EQ(std::count_if(newDay.begin(), newDay.end(),
                          [](const std::string& line) { return line.find("[INFO] crossing") != std::string::npos; }),
            6);
}

TEST_F(DailyLog, AnnouncementOpensEveryNewDayWhenThreadsCrossMidnightTogether) {
  constexpr int kWriters = 4;
  constexpr int kDays = 4;
  g_now = LocalTime(2026, 12, 1, 23, 59, 59);
  StartLoggingToDirectory(logger_);
  // Runs four separate crossings, into 2 to 5 December. Each round moves the clock into the next
  // day before any writer starts.
  for (int day = 2; day < 2 + kDays; ++day) {
    g_now = LocalTime(2026, 12, day, 0, 0, 1);
    std::latch start(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&start] {
        // The latch holds each writer until all four have arrived, so they reach the date check
        // together and contend for the switch.
        start.arrive_and_wait();
        WriteLogLine(kLogInfo, kLogToFile, L"crossing");
      });
    }
    for (std::thread& writer : writers) writer.join();

    // For day 2 this gives "20261202".
    const std::wstring date = vt::Format(L"202612%02d", day);
    const std::vector<std::string> lines = test::ReadLines(FileOf(date.c_str()));
    ASSERT_FALSE(lines.empty()) << day;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("[INFO] crossing") != std::string::npos; }),
              kWriters)
        << day;
    // The announcement must be the first line of every new file, ahead of every writer's line,
    // even under contention.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("Log file is changed. " + vt::ToUtf8(FileOf(date.c_str())))) << day;
  }
}

TEST_F(DailyLog, StartKeepsTheThreeGreatestNamesOnly) {
  // Four dated files from earlier days. Together with today's file, made by
  // StartLoggingToDirectory, the folder then holds six candidate log files.
  for (const wchar_t* date : {L"20261205", L"20261204", L"20261203", L"20261208"}) {
    MakeFile(logger_.prefix + L"_" + date + L".log");
  }
  // Newest by time stamp, oldest by name: still deleted.
  MakeFile(logger_.prefix + L"_20250101.log");
  // A folder named like a log file takes no part.
  CreateDirectoryW(FileOf(L"20991231").c_str(), nullptr);
  // Another program's files are left alone.
  MakeFile(L"Other_20200101.log");

  // Keeping the three greatest names leaves 20261209, 20261208 and 20261205. 20261204, 20261203
  // and 20250101 are deleted, whatever their time stamps.
  StartLoggingToDirectory(logger_);

  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_.Path()))) {
    names.insert(entry.path().filename().wstring());
  }
  const std::wstring p = logger_.prefix;
  EXPECT_EQ(names, (std::set<std::wstring>{p + L"_20261209.log", p + L"_20261208.log", p + L"_20261205.log",
                                           p + L"_20991231.log", L"Other_20200101.log"}));
  const std::string today = test::ReadFileBytes(FileOf(L"20261209"));
  EXPECT_THAT(today, ::testing::HasSubstr("Logging is started"));
  // Deletions are logged into today's file, so that file exists before the old files are removed.
  EXPECT_THAT(today, ::testing::HasSubstr("Delete old log file. " + vt::ToUtf8(FileOf(L"20250101"))));
}

TEST_F(DailyLog, WritersInSeveralThreadsAndTwoProcessesLoseNoLine) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 40;
  // The peers write with the real clock, so this process does too.
  SetLogClockForTesting(nullptr);
  StartLoggingToDirectory(logger_);

  std::vector<std::unique_ptr<test::ChildProcess>> peers;
  // Two peer processes each write kLinesEach lines, tagged peerA and peerB, into the same folder
  // under the same prefix while four threads here do the same.
  for (const wchar_t* tag : {L"peerA", L"peerB"}) {
    peers.push_back(std::make_unique<test::ChildProcess>(
        test::PeerPath(),
        std::vector<std::wstring>{L"log", folder_.Path(), logger_.prefix, std::to_wstring(kLinesEach), tag}));
  }
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) WriteLogLine(kLogInfo, kLogToFile, L"line thread%d-%d", t, i);
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (auto& peer : peers) {
    ASSERT_EQ(peer->WaitForExit(), 0u);
  }

  std::set<std::string> seen;
  for (const std::string& line : test::ReadLines(GetCurrentLogFilePath())) {
    const size_t at = line.find("[INFO] line ");
    if (at != std::string::npos) {
      // 12 is the length of "[INFO] line ", so the key is the text after it, such as "thread2-17"
      // or "peerA-5". A duplicate key makes the insert fail.
      EXPECT_TRUE(seen.insert(line.substr(at + 12)).second) << line;
    }
  }
  // 6 writers times 40 lines gives 240 distinct keys; with no duplicates, reaching this count
  // proves no line was lost.
  EXPECT_EQ(seen.size(), static_cast<size_t>((kThreads + 2) * kLinesEach));
  for (int i = 0; i < kLinesEach; ++i) {
    EXPECT_TRUE(seen.count("peerA-" + std::to_string(i))) << i;
    EXPECT_TRUE(seen.count("peerB-" + std::to_string(i))) << i;
    EXPECT_TRUE(seen.count("thread0-" + std::to_string(i))) << i;
  }
}

TEST(DailyLogStart, LogFolderFollowsTheCloudMode) {
  // Mode 1 selects the gov folder, while modes 0 and 2 both select public.
  EXPECT_THAT(GetLogDirectoryFor(1), ::testing::EndsWith(L"\\Orlith\\gov\\logs"));
  EXPECT_THAT(GetLogDirectoryFor(0), ::testing::EndsWith(L"\\Orlith\\public\\logs"));
  EXPECT_THAT(GetLogDirectoryFor(2), ::testing::EndsWith(L"\\Orlith\\public\\logs"));
  FileLogger logger;
  // CreateLogDirectory returns 1 on success, stores the path for the mode in the logger, and
  // creates the folder.
  ASSERT_EQ(CreateLogDirectory(logger, 1), 1);
  EXPECT_EQ(logger.directory, GetLogDirectoryFor(1));
  EXPECT_TRUE(test::Exists(logger.directory));
}

TEST(DailyLogStart, EnableLoggingOffWritesNothing) {
  test::TestProductKey key;
  // EnableLogging set to 0 in the product key turns file logging off, so StartFileLogging fails
  // and later writes go nowhere.
  ASSERT_EQ(WriteProductDword(L"EnableLogging", 0), ERROR_SUCCESS);
  const std::wstring prefix = test::UniqueName(L"T");
  EXPECT_FALSE(StartFileLogging(prefix.c_str(), 0));
  WriteLogLine(kLogError, kLogToFile, L"must not appear");
  EXPECT_FALSE(IsTraceLoggingEnabled());
  EXPECT_FALSE(test::Exists(MakeLogFilePath(GetLogDirectoryFor(0), prefix)));
}

TEST(DailyLogStart, MissingEnableLoggingIsCreatedAsOneAndLogs) {
  test::TestProductKey key;
  const std::wstring prefix = test::UniqueName(L"T");
  // With no EnableLogging value present, StartFileLogging writes it as 1 and starts logging into
  // the mode-0 folder.
  ASSERT_TRUE(StartFileLogging(prefix.c_str(), 0));
  DWORD enabled = 0;
  EXPECT_EQ(ReadProductDword(L"EnableLogging", &enabled), ERROR_SUCCESS);
  EXPECT_EQ(enabled, 1u);
  const std::wstring file = MakeLogFilePath(GetLogDirectoryFor(0), prefix);
  EXPECT_THAT(test::ReadFileBytes(file), ::testing::HasSubstr("Logging is started"));
  // This file lies in the real log folder rather than a scratch folder, so the test removes it
  // itself.
  DeleteFileW(file.c_str());
}

}  // namespace
