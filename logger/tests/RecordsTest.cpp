// Settings documents, log records and the filter chain.
#include <gtest/gtest.h>

#include "logger/Filters.h"
#include "logger/LogQueue.h"
#include "logger/LogRecord.h"
#include "logger/SdkSettings.h"
#include "logger/SdkHelpers.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

// These are the values used until a settings document is applied.
TEST(Settings, DefaultsBeforeAnyDocument) {
  SdkSettings settings;
  EXPECT_TRUE(settings.logEnable && settings.sessionEnable && settings.crashEnable);
  EXPECT_FALSE(settings.networkInsightsEnable || settings.logLevelFilterEnable || settings.logTypeFilterEnable ||
               settings.duplicateFilterEnable);
  EXPECT_EQ(settings.logLevelThreshold, 2u);
  EXPECT_EQ(settings.duplicateExpiredSeconds, 2u);
}

// Once a document is accepted, sections it omits are off, the threshold becomes 5 and the expiry
// 0. A rejected document leaves every default untouched.
TEST(Settings, DocumentsTable) {
  struct Case {
    const char* document;
    bool applied;
    bool log, session, crash;
    uint32_t threshold;
    uint64_t expired;
  } cases[] = {
      {R"({"result":{"log":{"enable":true}}})", true, true, false, false, 5, 0},
      {R"({"status":0,"result":{"log":{"enable":true},"session":{"enable":true},"crash":{"enable":true},
          "filter":{"logLevelFilter":{"enable":true,"logLevel":"ERROR"},"logDuplicateFilter":{"expiredTime":7}}}})",
       true, true, true, true, 3, 7},
      {R"({"result":{"filter":{"logLevelFilter":{"logLevel":"warn"}}}})", true, false, false, false, 5, 0},
      {"not json", false, true, true, true, 2, 2},
      {"[1,2]", false, true, true, true, 2, 2},
      {R"({"result":5})", false, true, true, true, 2, 2},
  };
  // A fresh SdkSettings per case keeps one document's values from carrying into the next.
  for (const auto& c : cases) {
    SdkSettings settings;
    EXPECT_EQ(ParseSettings(settings, c.document), c.applied) << c.document;
    EXPECT_EQ(settings.logEnable, c.log) << c.document;
    EXPECT_EQ(settings.sessionEnable, c.session) << c.document;
    EXPECT_EQ(settings.crashEnable, c.crash) << c.document;
    EXPECT_EQ(settings.logLevelThreshold, c.threshold) << c.document;
    EXPECT_EQ(settings.duplicateExpiredSeconds, c.expired) << c.document;
  }
}

// A member of the wrong type makes ParseSettings return false rather than letting the parser's
// type error escape.
TEST(Settings, MistypedMembersDoNotEndTheProcess) {
  SdkSettings settings;
  EXPECT_FALSE(ParseSettings(settings, R"({"result":{"log":{"enable":"yes"}}})"));
  EXPECT_FALSE(ParseSettings(settings, R"({"result":{"filter":{"logTypeFilter":{"logType":[{}]}}}})"));
}

TEST(Settings, LevelNames) {
  EXPECT_EQ(LevelName(0), "DEBUG");
  EXPECT_EQ(LevelName(5), "NONE");
  EXPECT_EQ(LevelName(7), "");
  // Unknown or empty names give 5, the NONE level. Likewise "warn" in lower case gives threshold 5
  // in the documents table.
  EXPECT_EQ(LevelFromName("FATAL"), 4u);
  EXPECT_EQ(LevelFromName("NONE"), 5u);
  EXPECT_EQ(LevelFromName(""), 5u);
}

TEST(Records, FieldNamesAreSanitised) {
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {
      {"body", "reserved_body"},        {"Body", "reserved_Body"},           {"UserID", "reserved_UserID"},
      {"logLevel", "reserved_logLevel"}, {"LOGLEVEL", "reserved_LOGLEVEL"}, {"user name", "user_name"},
      {"user-name_1", "user-name_1"},    {"dmpdata", "reserved_dmpdata"},   {"resend", "resend"},
  };
  // Reserved names are matched without regard to case and get the reserved_ prefix. Spaces become
  // underscores, while hyphens and underscores stay.
  for (const auto& c : cases) EXPECT_EQ(SanitizeFieldName(c.name), c.stored) << c.name;
}

TEST(Records, CommonFieldsByLogType) {
  logger_test::UsePrivateTempFolder();
  LogQueue core;
  core.projectKey = "key";
  core.projectVersion = "1.2.3.4";
  // A user field named logLevel must not overwrite the record's own level. It is stored as
  // reserved_logLevel instead.
  core.userFields["logLevel"] = L"mine";
  struct Case {
    const char* type;
    bool deviceFields;
  } cases[] = {{"NORMAL", false}, {"SESSION", true}, {"CRASH", true}};
  for (const auto& c : cases) {
    LogRecord record;
    // Level 3 is written as ERROR.
    BuildLogRecord(record, c.type, 3, "message");
    AddCommonFields(core, c.type, record);
    EXPECT_EQ(record["logLevel"], L"ERROR");
    EXPECT_EQ(record["reserved_logLevel"], L"mine");
    EXPECT_EQ(record["projectName"], L"key");
    EXPECT_EQ(record["projectVersion"], L"1.2.3.4");
    EXPECT_EQ(record["SdkVersion"], L"2.1.0.1");
    // 36 characters is the length of a UUID in its hyphenated text form.
    EXPECT_EQ(record["SessionID"].size(), 36u);
    EXPECT_EQ(record.count("UserID"), 0u) << "empty user id";
    EXPECT_EQ(record.count("host"), 0u) << "no GDPR";
    // Device fields are added only to SESSION and CRASH records.
    EXPECT_EQ(record.count("DeviceModel"), c.deviceFields ? 1u : 0u) << c.type;
    EXPECT_EQ(record.count("CountryCode"), c.deviceFields ? 1u : 0u) << c.type;
    if (c.deviceFields) {
      EXPECT_EQ(record["DeviceModel"], L"Windows(PC)");
    }
  }
}

TEST(Records, GdprAndUserId) {
  logger_test::UsePrivateTempFolder();
  LogQueue core;
  core.userId = L"u1";
  // GDPR is a process-wide setting, so it is switched off again before any expectation. A failed
  // check cannot then leave it on for later tests.
  GetSdkSettings().applyGdpr = true;
  LogRecord record;
  AddCommonFields(core, "NORMAL", record);
  GetSdkSettings().applyGdpr = false;
  EXPECT_EQ(record["host"], L"127.0.0.1");
  EXPECT_EQ(record["UserID"], L"u1");
}

TEST(Records, SerialisedInByteOrderWithoutHandlerName) {
  LogRecord record;
  record["body"] = L"b";
  record["DeviceID"] = L"d";
  record["handlerName"] = L"h";
  // The key is given as UTF-8 bytes. Its first byte 0xC3 sorts after every ASCII letter, so this
  // member comes last.
  record["\xC3\xA9t\xC3\xA9"] = L"\u20AC";
  // jsoncpp escapes what is not ASCII; the text stays UTF-8 JSON.
  EXPECT_EQ(SerializeRecord(record), "{\"DeviceID\":\"d\",\"body\":\"b\",\"\\u00e9t\\u00e9\":\"\\u20ac\"}\n");
}

// Filter clock that tests move by hand.
int64_t g_now = 1000000;
// g_now is shared by every filter test in this file. It only ever moves forward.
int64_t TestClock() { return g_now; }

// The record has only the three members the filters look at: logType, logLevel and body.
LogRecord Record(const char* type, const char* level, const char* body) {
  return {{"logType", AnsiToWide(type)}, {"logLevel", AnsiToWide(level)}, {"body", AnsiToWide(body)}};
}

TEST(Filters, ChainTable) {
  struct Step {
    const char* settings;  // applied before the step; null keeps the previous settings
    int64_t advanceMs;
    const char* type;
    const char* level;
    const char* body;
    bool dropped;
  } steps[] = {
      {"", 0, "NORMAL", "DEBUG", "a", false},  // defaults drop nothing
      {"", 0, "NORMAL", "DEBUG", "a", false},
      {R"({"result":{"log":{"enable":true},"crash":{"enable":true}}})", 0, "SESSION", "NONE", "SESSION", true},
      {nullptr, 0, "NORMAL", "INFO", "n", false},
      {R"({"result":{"log":{"enable":true},"session":{"enable":true},"filter":{"logLevelFilter":{"enable":true,"logLevel":"ERROR"}}}})",
       0, "NORMAL", "WARN", "w", true},
      {nullptr, 0, "NORMAL", "ERROR", "e", false},
      {nullptr, 0, "NORMAL", "FATAL", "f", false},
      {nullptr, 0, "SESSION", "NONE", "SESSION", false},
      {R"({"result":{"log":{"enable":true},"filter":{"logLevelFilter":{"enable":true,"logLevel":"error"}}}})",
       0, "NORMAL", "FATAL", "f", true},
      {R"({"result":{"log":{"enable":true},"filter":{"logTypeFilter":{"enable":true,"logType":["NORMAL"]}}}})",
       0, "NORMAL", "INFO", "t", true},
      {R"({"result":{"log":{"enable":true},"filter":{"logTypeFilter":{"enable":true,"logType":["normal"]}}}})",
       0, "NORMAL", "INFO", "t", false},
      {R"({"result":{"log":{"enable":false}}})", 0, "NORMAL", "INFO", "off", true},
      {R"({"result":{"log":{"enable":true},"filter":{"logDuplicateFilter":{"enable":true,"expiredTime":2}}}})",
       0, "NORMAL", "ERROR", "dup", false},
      {nullptr, 1000, "NORMAL", "ERROR", "dup", true},   // within two seconds
      {nullptr, 0, "NORMAL", "WARN", "dup", false},      // other level
      {nullptr, 1500, "NORMAL", "ERROR", "dup", false},  // the first copy aged out
      {R"({"result":{"log":{"enable":true},"filter":{"logDuplicateFilter":{"enable":true,"expiredTime":0}}}})",
       1, "NORMAL", "ERROR", "zero", false},
      {nullptr, 0, "NORMAL", "ERROR", "zero", true},  // same millisecond
      {nullptr, 1, "NORMAL", "ERROR", "zero", false},
  };
  // The chain is built once, and settings is reassigned in place at each step, so the filters see
  // each step's values. An empty settings string resets to the defaults without parsing.
  SdkSettings settings;
  FilterChain chain;
  BuildFilterChain(chain, settings, &TestClock);
  int index = 0;
  for (const auto& step : steps) {
    if (step.settings) {
      settings = SdkSettings();
      if (*step.settings) ParseSettings(settings, step.settings);
    }
    g_now += step.advanceMs;
    // Duplicate steps: "dup" at ERROR passes. One second later it is dropped, and the same body at
    // WARN passes because the level is part of the key. 2500 ms after the first copy it passes
    // again, so a dropped copy does not renew the held entry. With expiry 0, a copy in the same
    // millisecond is dropped and one a millisecond later passes.
    EXPECT_EQ(ChainDrops(chain, Record(step.type, step.level, step.body)), step.dropped) << "step " << index;
    ++index;
  }
}

TEST(Filters, DuplicateHistoryKeepsItsCapacity) {
  SdkSettings settings;
  settings.duplicateFilterEnable = true;
  settings.duplicateExpiredSeconds = 1000;
  // The history holds 3 entries. Bodies "1" to "4" all pass, and "4" pushes "1" out.
  PlovraLoggerDuplicateFilter filter(settings, 3, 2000, &TestClock);
  for (const char* body : {"1", "2", "3", "4"}) EXPECT_FALSE(filter.ShouldDrop(Record("NORMAL", "INFO", body)));
  // "1" is let through and stored again, which pushes out "2".
  EXPECT_FALSE(filter.ShouldDrop(Record("NORMAL", "INFO", "1"))) << "pushed out by the fourth";
  // "4" is still held, so it is dropped.
  EXPECT_TRUE(filter.ShouldDrop(Record("NORMAL", "INFO", "4")));
}

TEST(Filters, FnvOfTheEmptyKeyIsTheOffsetBasis) {
  // With no input bytes, FNV-1a returns its 64-bit offset basis unchanged.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
}

}  // namespace
}  // namespace plovra::logger
