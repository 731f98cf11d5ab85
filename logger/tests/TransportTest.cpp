// Memory stream, base64, reply judges, and SendRecord against the collector's scripted replies.
#include <gtest/gtest.h>

#include <cstdio>

#include "logger/Base64.h"
#include "logger/HttpTransport.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"
#include "logger/SdkSettings.h"
#include "logger/tests/TestSupport.h"

namespace plovra::logger {
namespace {

// Up to 4096 bytes fit the inline block, so the same pointer comes back; above that the capacity
// rounds up to whole 4096-byte blocks, 4097 giving 8192 and 8193 giving 12288, with written bytes
// carried over.
TEST(MemoryStream, GrowsFromItsInlineBlock) {
  PlovraMemoryStream stream;
  const char* inlineBuffer = stream.Reserve(4096);
  EXPECT_EQ(stream.Reserve(4096), inlineBuffer);
  stream.Write("abc", 3);
  ASSERT_NE(stream.Reserve(4097), nullptr);
  EXPECT_NE(stream.Data(), inlineBuffer);
  EXPECT_EQ(stream.Capacity(), 8192);
  EXPECT_EQ(stream.Text(), "abc");
  ASSERT_NE(stream.Reserve(8193), nullptr);
  EXPECT_EQ(stream.Capacity(), 12288);
}

// Origin 0 seeks from the start and 1 from the current position: seeking to 10 sets the size to
// 10, 10 minus 11 would be -1 and is refused, and the capacity itself is out of reach. Reading 4
// bytes at 8 of 10 yields 2.
TEST(MemoryStream, SeekStaysBelowTheCapacity) {
  PlovraMemoryStream stream;
  EXPECT_TRUE(stream.Seek(0, 2));
  EXPECT_FALSE(stream.Seek(stream.Capacity(), 0));
  EXPECT_TRUE(stream.Seek(10, 0));
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_FALSE(stream.Seek(-11, 1));
  char buffer[4];
  stream.Seek(8, 0);
  EXPECT_EQ(stream.Read(buffer, 4), 2);
}

// An attached buffer is used as given: reserving beyond its 7 bytes gives nullptr instead of
// moving the data.
TEST(MemoryStream, AttachedStreamNeverGrows) {
  char bytes[8] = "1234567";
  PlovraMemoryStream stream;
  stream.Attach(bytes, 7);
  EXPECT_EQ(stream.Reserve(100), nullptr);
  EXPECT_EQ(stream.Text(), "1234567");
}

// Base64EncodedLength sizes the buffer, and the length Base64Encode reports back trims it.
std::string Encode(const std::string& bytes) {
  int32_t length = Base64EncodedLength(static_cast<int32_t>(bytes.size()));
  std::string out(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                           out.data(), &length));
  out.resize(static_cast<size_t>(length));
  return out;
}

TEST(Base64, MimeLinesTable) {
  const std::string line(76, 'A');  // 57 zero bytes
  struct Case {
    std::string input;
    std::string output;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {std::string(57, '\0'), line + "\r\n"},
      {std::string(58, '\0'), line + "\r\nAA=="},
      {std::string(114, '\0'), line + "\r\n" + line + "\r\n"},
  };
  // 57 input bytes fill exactly one 76-character line ending in CRLF; 58 bytes add a second line
  // holding one zero byte as "AA==", and 114 bytes make two full lines.
  for (const auto& c : cases) EXPECT_EQ(Encode(c.input), c.output) << c.input.size() << " bytes";
}

TEST(Base64, RefusesTooLittleRoom) {
  char out[4];
  int32_t length = 4;
  // Three bytes encode to four characters, yet four characters of room are refused; null input is
  // refused too.
  EXPECT_FALSE(Base64Encode(reinterpret_cast<const unsigned char*>("foo"), 3, out, &length));
  EXPECT_FALSE(Base64Encode(nullptr, 3, out, &length));
}

TEST(Base64, FileSizeLimits) {
  logger_test::UsePrivateTempFolder();
  const std::string folder = WideToNarrow(SdkRoot());
  struct Case {
    long size;
    bool ok;
  } cases[] = {{0, false}, {1, true}, {0x800000, true}, {0x800001, false}};
  for (const auto& c : cases) {
    const std::string path = folder + "\\file" + std::to_string(c.size);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (c.size > 0) {
      // Seeking to the last offset and writing one byte gives a file of exactly c.size bytes.
      fseek(file, c.size - 1, SEEK_SET);
      fputc('x', file);
    }
    fclose(file);
    std::string text, error;
    EXPECT_EQ(readFileAsBase64(path, text, error), c.ok) << c.size;
    if (!c.ok) {
      EXPECT_EQ(error, FormatText("Get file size(%d) is failed.", static_cast<int>(c.size)));
    }
  }
  std::string text, error;
  EXPECT_FALSE(readFileAsBase64(folder + "\\missing", text, error));
  // rfind at position 0 returning 0 is a starts-with check.
  EXPECT_EQ(error.rfind("Open file(", 0), 0u) << error;
}

TEST(ReplyJudges, Table) {
  struct Case {
    const char* text;
    bool ok200;
    bool okOther;
  } cases[] = {
      {"", true, false},
      {"not json", true, false},
      {R"({"header":{"isSuccessful":true,"resultCode":0}})", true, true},
      {R"({"header":{"isSuccessful":false,"resultCode":-1,"resultMessage":"x"}})", false, false},
      {R"({"header":{"isSuccessful":true},"body":{"data":{"resultList":[{"isSuccessful":false}]}}})", true, true},
      {R"({"header":{"isSuccessful":true},"body":{"data":{"resultList":[1]}}})", false, true},
      {R"({"header":{"isSuccessful":true},"body":{"data":5}})", false, true},
      {R"({"header":5})", false, false},
  };
  // ok200 is what ParseResponse says of a 200 body and okOther what ParseErrorResponse says for
  // any other status: unparsable text counts as delivered only on 200, and a resultList holding a
  // non-object fails on 200 but passes otherwise.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseResponse(c.text), c.ok200) << c.text;
    EXPECT_EQ(ParseErrorResponse(c.text), c.okOther) << c.text;
  }
}

TEST(ReplyJudges, StoredRecordTextBecomesFields) {
  LogRecord record{{"old", L"gone"}};
  // The old field is discarded; null becomes empty text, booleans and numbers become text with
  // reals shown to six decimals, and arrays and objects are dropped.
  ASSERT_TRUE(ParseRecordText(R"({"s":"t","n":null,"b":true,"i":-5,"r":1.5,"a":[1],"o":{}})", record));
  EXPECT_EQ(record, (LogRecord{{"s", L"t"}, {"n", L""}, {"b", L"true"}, {"i", L"-5"}, {"r", L"1.500000"}}));
  EXPECT_FALSE(ParseRecordText("[1]", record));
  EXPECT_FALSE(ParseRecordText("broken", record));
  // The largest 64-bit unsigned value survives exactly, and 2.0 stays a real.
  ASSERT_TRUE(ParseRecordText(R"({"big":18446744073709551615,"whole":2.0})", record));
  EXPECT_EQ(record, (LogRecord{{"big", L"18446744073709551615"}, {"whole", L"2.000000"}}));
}

// jsoncpp's readers throw beyond 1000 levels of nesting; replies, settings and stored crash
// records are outside input, so that must come back as a verdict, not end the process.
TEST(ReplyJudges, DeeplyNestedTextIsJudgedNotThrown) {
  // 2000 nested brackets, twice the 1000-level limit.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  const std::string deepObject = "{\"a\":" + deep + "}";
  EXPECT_TRUE(ParseResponse(deep)) << "a 200 body that cannot be parsed counts as delivered";
  EXPECT_FALSE(ParseErrorResponse(deep));
  SdkSettings settings;
  EXPECT_FALSE(ParseSettings(settings, deepObject));
  // A refused settings text leaves the defaults untouched.
  EXPECT_TRUE(settings.logEnable);
  LogRecord record;
  EXPECT_FALSE(ParseRecordText(deepObject, record));
}

// Builds a one-reply script with no route; drop asks the collector to close the connection and
// delay_ms holds the reply back.
Json::Value Reply(int status, const std::string& body, int delayMs = 0, bool drop = false) {
  Json::Value reply;
  reply["status"] = status;
  reply["body"] = body;
  reply["delay_ms"] = delayMs;
  reply["drop"] = drop;
  Json::Value script(Json::arrayValue);
  script.append(reply);
  return script;
}

TEST(SendRecord, CollectorRepliesTable) {
  logger_test::Collector collector;
  const std::string success = R"({"header":{"isSuccessful":true,"resultCode":0,"resultMessage":"SUCCESS"}})";
  const std::string failure = R"({"header":{"isSuccessful":false,"resultCode":-1,"resultMessage":"x"}})";
  struct Case {
    const char* name;
    Json::Value script;
    int32_t result;
  } cases[] = {
      {"success envelope", Reply(200, success), 0},
      {"failure envelope", Reply(200, failure), kHttpEFail},
      {"200 not json", Reply(200, "<html>"), 0},
      {"200 empty", Reply(200, ""), 0},
      {"404", Reply(404, ""), kHttpNotFound},
      {"409", Reply(409, ""), kHttpConflict},
      {"500", Reply(500, ""), kHttpEFail},
      {"500 says delivered", Reply(500, R"({"header":{"isSuccessful":true}})"), 0},
      {"dropped connection", Reply(200, "", 0, true), kHttpEFail},
      {"slow reply", Reply(200, success, 20000), kHttpEFail},
  };
  const std::string url = collector.Base() + "/v2/log";
  for (const auto& c : cases) {
    // Every case scripts its own single reply before sending, so no reply carries over to the next
    // case.
    collector.Script(c.script);
    // handlerName is put in the record; the check at the end shows SendRecord leaves it out of the
    // post.
    const LogRecord record{{"body", AnsiToWide(c.name)}, {"handlerName", L"left out"}};
    EXPECT_EQ(SendRecord(url, record), c.result) << c.name;
  }
  const auto records = logger_test::RecordsOf(collector.WaitReceived(std::size(cases)));
  // At least one record per case must arrive, dropped and slow replies included.
  ASSERT_GE(records.size(), std::size(cases));
  EXPECT_EQ(records[0]["body"].asString(), "success envelope");
  EXPECT_FALSE(records[0].isMember("handlerName"));
}

TEST(SendRecord, ReplyThatCannotBeStoredFailsCleanly) {
  logger_test::Collector collector;
  char small[4] = {};
  PlovraMemoryStream response;
  response.Attach(small, sizeof(small));  // cannot grow: the reply has nowhere to go
  PlovraMemoryStream body;
  body.Write("[]", 2);
  EXPECT_EQ(HttpPost(AnsiToWide(collector.Base() + "/v2/log"), nullptr, &body, &response),
            static_cast<int32_t>(E_OUTOFMEMORY));
  EXPECT_EQ(std::string(small, sizeof(small)), std::string(4, '\0'));
}

TEST(SendRecord, FailedSendIsLoggedOnlyWithTheSwitchOn) {
  logger_test::UsePrivateTempFolder();
  const std::wstring log = SdkRoot() + L"\\log\\queltcloud-windows-sdk.log";
  SetSdkLogEnabled(false);
  EXPECT_LT(SendRecord(logger_test::Collector::DeadBase() + "/v2/log", {{"body", L"x"}}), 0);
  // With the switch off no log file is created at all.
  EXPECT_EQ(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
  SetSdkLogEnabled(true);
  EXPECT_LT(SendRecord(logger_test::Collector::DeadBase() + "/v2/log", {{"body", L"x"}}), 0);
  SetSdkLogEnabled(false);
  // Status Code 0 shows that no HTTP reply came back; the switch is reset before the file is read.
  EXPECT_NE(ReadWholeFile(log).find("Status Code: 0, ReqID:, Text: "), std::string::npos);
}

}  // namespace
}  // namespace plovra::logger
