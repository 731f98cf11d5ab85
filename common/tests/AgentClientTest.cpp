/*
 * Tests the agent-client binding against a test library whose exports count live records and bad
 * releases; every fixture test checks both counts at the end. The tests cover the function table's
 * layout and ordinals, the release export of each record kind, and the error records the cloud
 * calls return. They also cover the audit-log sink, which writes JSON lines to a file named by an
 * environment variable. Finally, a peer process must end with a given exit code when the library
 * in its folder is missing or lacks an export.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>

#include "common/ZarnAgentClient.h"
#include "common/ZarnAuditLog.h"
#include "common/ZarnSmallServices.h"
#include "core/VtString.h"
#include "common/tests/TestSupport.h"
#include "outside/agent_client/QueltAgentClientTesting.h"

namespace {

// The stand-in loaded through the real binding, with its test counters.
class AgentClient : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = GetAgentClientFunctionTable();
    // The test exports are not part of the function table, so they are looked up by name in the
    // same module.
    liveRecords_ = Resolve<ZrTestCounterFunction>("zrTestLiveRecordCount");
    badReleases_ = Resolve<ZrTestCounterFunction>("zrTestBadReleaseCount");
    makeRecord_ = Resolve<ZrTestMakeRecordFunction>("zrTestMakeRecord");
    // A missing test export stops the test here, before anything can call a null pointer.
    ASSERT_TRUE(liveRecords_ && badReleases_ && makeRecord_);
  }
  void TearDown() override {
    // Every test must give back each record it made or received: none may remain alive, and none
    // may have been released twice.
    EXPECT_EQ(liveRecords_(), 0u) << "a record was not given back";
    EXPECT_EQ(badReleases_(), 0u) << "a record was given back twice";
  }

  template <typename F>
  F Resolve(const char* name) {
    // Casting through void* converts the FARPROC to the requested function pointer type.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(table_->module, name)));
  }
  template <typename T>
  T* Make(ZrTestRecordKind kind) {
    // The kind selects which prepared record the library builds, and the caller owns that record
    // until it calls the matching release export.
    return static_cast<T*>(makeRecord_(kind));
  }
  // Checks the error and gives it back.
  void ExpectError(ZrError* error, int32_t code) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, code);
    EXPECT_NE(error->message, nullptr);
    // Releasing the error here keeps the live-record count at zero for TearDown.
    table_->zrDestroyError(error);
  }

  AgentClientFunctionTable* table_ = nullptr;
  ZrTestCounterFunction liveRecords_ = nullptr;
  ZrTestCounterFunction badReleases_ = nullptr;
  ZrTestMakeRecordFunction makeRecord_ = nullptr;
};

TEST_F(AgentClient, BindingResolvesAllExportsInTableOrder) {
  EXPECT_EQ(table_, GetAgentClientFunctionTable()) << "one table per process";
  EXPECT_EQ(table_->module, GetModuleHandleW(kAgentClientLibraryName));
  // The 36 function pointers follow the module handle with no gap, as the size check below
  // confirms, so they are read as a flat array that starts at the first one.
  void* const* entries = reinterpret_cast<void* const*>(&table_->zrDestroyJwtAccessTokenResult);
  const char* names[] = {
#define NAME(name) #name,
      ZR_AGENT_CLIENT_EXPORTS(NAME)
#undef NAME
  };
  // Adding a member to the table or removing one changes its size and fails this check.
  ASSERT_EQ(sizeof(AgentClientFunctionTable), sizeof(HMODULE) + 36 * sizeof(void*));
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(entries[i], reinterpret_cast<void*>(GetProcAddress(table_->module, names[i]))) << names[i];
    // Ordinals start at 1, so table slot i must match both the export named names[i] and the
    // export with ordinal i + 1.
    EXPECT_EQ(entries[i], reinterpret_cast<void*>(GetProcAddress(table_->module, MAKEINTRESOURCEA(i + 1))))
        << "ordinal " << i + 1;
  }
}

TEST_F(AgentClient, EveryRecordKindRoundTripsThroughItsReleaseExport) {
  ZrError* error = Make<ZrError>(ZR_TEST_ERROR);
  EXPECT_EQ(error->code, ZR_ERROR_NOT_EXIST);
  EXPECT_STREQ(error->message, "Not exist");
  table_->zrDestroyError(error);

  ZrStringResult* text = Make<ZrStringResult>(ZR_TEST_STRING_RESULT);
  EXPECT_STREQ(text->value->text, "{\"sample\":\"string\"}");
  EXPECT_EQ(text->error, nullptr);
  table_->zrDestroyStringResult(text);

  ZrJwtAccessTokenResult* jwt = Make<ZrJwtAccessTokenResult>(ZR_TEST_JWT_RESULT);
  EXPECT_NE(jwt->value->text, nullptr);
  table_->zrDestroyJwtAccessTokenResult(jwt);

  ZrTokenResult* token = Make<ZrTokenResult>(ZR_TEST_TOKEN_RESULT);
  // The token record is read as 64-bit words. Words 0 and 3 hold text pointers, and words 2 and 5
  // carry numbers in their low 32 bits.
  const auto* tokenWords = reinterpret_cast<const uint64_t*>(token->value);
  EXPECT_STREQ(reinterpret_cast<const char*>(tokenWords[0]), "access-sample");
  EXPECT_EQ(static_cast<int32_t>(tokenWords[2]), 300);
  EXPECT_STREQ(reinterpret_cast<const char*>(tokenWords[3]), "refresh-sample");
  EXPECT_EQ(static_cast<int32_t>(tokenWords[5]), 1800);
  table_->zrDestroyTokenResult(token);

  ZrTunnelConfigResult* tunnel = Make<ZrTunnelConfigResult>(ZR_TEST_TUNNEL_CONFIG_RESULT);
  const auto* tunnelWords = reinterpret_cast<const uint64_t*>(tunnel->value);
  // Words 0, 2, 4, 6, 8 and 11 must all be set, and word 10 carries 51820 in its low 32 bits.
  for (int word : {0, 2, 4, 6, 8, 11}) EXPECT_NE(tunnelWords[word], 0u) << word;
  EXPECT_STREQ(reinterpret_cast<const char*>(tunnelWords[0]), "10.0.0.2");
  EXPECT_STREQ(reinterpret_cast<const char*>(tunnelWords[4]), "127.0.0.1");
  EXPECT_EQ(static_cast<uint32_t>(tunnelWords[10]), 51820u);
  table_->zrDestroyTunnelConfigResult(tunnel);

  ZrTunnelArrayResult* tunnels = Make<ZrTunnelArrayResult>(ZR_TEST_TUNNEL_ARRAY_RESULT);
  ASSERT_EQ(tunnels->value->count, 2u);
  EXPECT_STREQ(tunnels->value->tunnelIds[1], "tunnel-2");
  table_->zrDestroyTunnelArrayResult(tunnels);

  // Each kind was released through its own export, so no record is still alive.
  EXPECT_EQ(liveRecords_(), 0u);
}

TEST_F(AgentClient, DoubleReleaseIsCountedAndFreesNothing) {
  ZrError* error = Make<ZrError>(ZR_TEST_ERROR);
  ZrError* other = Make<ZrError>(ZR_TEST_ERROR);
  table_->zrDestroyError(error);
  // The same record is given back twice. The second call is counted as a bad release and frees
  // nothing.
  table_->zrDestroyError(error);
  EXPECT_EQ(badReleases_(), 1u);
  // Two records were made and one was released, so only the other one is alive, and its contents
  // are still readable.
  EXPECT_EQ(liveRecords_(), 2u - 1u) << "the other record is untouched";
  EXPECT_EQ(other->code, ZR_ERROR_NOT_EXIST);
  table_->zrDestroyError(other);
  // Releasing null must leave the live count at zero.
  table_->zrDestroyError(nullptr);
  EXPECT_EQ(liveRecords_(), 0u);
  // The fixture expects no bad release: this one was on purpose.
  badReleases_ = [] { return uint64_t{0}; };
}

TEST_F(AgentClient, CloudOperationsAnswerWithErrorRecordsUntilTheNetworkSideExists) {
  // A positive handle means success; a null address gives a negative handle.
  const int32_t handle = table_->zrCreateAccessClient("https://127.0.0.1:1", "realm", "client", "secret");
  ASSERT_GT(handle, 0);
  EXPECT_LT(table_->zrCreateAccessClient(nullptr, "realm", "client", "secret"), 0);

  // Calls that need the network return a record with no value and an error. Each record, error or
  // not, is released through its own export.
  ZrTokenResult* token = table_->zrAuthorize(handle, "code", "orlith://callback", "en");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->value, nullptr);
  ASSERT_NE(token->error, nullptr);
  EXPECT_EQ(token->error->code, ZR_ERROR_NETWORK);
  table_->zrDestroyTokenResult(token);

  // The language is checked: "fr" is refused as an invalid parameter, while "en" got as far as the
  // network step.
  ZrTokenResult* badLanguage = table_->zrAuthorize(handle, "code", "orlith://callback", "fr");
  EXPECT_EQ(badLanguage->error->code, ZR_ERROR_INVALID_PARAMETER);
  table_->zrDestroyTokenResult(badLanguage);

  // Calls that need a signed-in client answer with unauthorized.
  ZrStringResult* policies = table_->zrGetPolicies(handle, 1);
  EXPECT_EQ(policies->error->code, ZR_ERROR_UNAUTHORIZED);
  table_->zrDestroyStringResult(policies);

  ZrTunnelConfigResult* tunnel = table_->zrCreateTunnel(handle, "key", "{}");
  EXPECT_EQ(tunnel->error->code, ZR_ERROR_UNAUTHORIZED);
  table_->zrDestroyTunnelConfigResult(tunnel);

  for (ZrStringResult* result : {table_->zrGetDisplayName("https://127.0.0.1:1", "realm"),
                                 table_->zrGetSettings("https://127.0.0.1:1", "realm"),
                                 table_->zrValidateRealm("https://127.0.0.1:1", "realm", "c", "s", "real", "public")}) {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->value, nullptr);
    EXPECT_EQ(result->error->code, ZR_ERROR_NETWORK);
    table_->zrDestroyStringResult(result);
  }
  ExpectError(table_->zrRevoke(handle), ZR_ERROR_UNAUTHORIZED);
  ExpectError(table_->zrDestroyTunnel(handle), ZR_ERROR_UNAUTHORIZED);
  ExpectError(table_->zrSendDevicePosture(handle, "{}"), ZR_ERROR_UNAUTHORIZED);
  // For calls that return only an error record, a null result means success.
  EXPECT_EQ(table_->zrSetEventListener(handle, nullptr), nullptr);
  EXPECT_EQ(table_->zrHealthCheckStop(handle), nullptr) << "nothing runs";

  table_->zrDestroyAccessClient(handle);
  // After destroy the handle is unknown, so even the call that succeeded above now reports
  // not-exist.
  ExpectError(table_->zrSetEventListener(handle, nullptr), ZR_ERROR_NOT_EXIST);
  ZrStringResult* user = table_->zrGetUserID(handle);
  EXPECT_EQ(user->error->code, ZR_ERROR_NOT_EXIST);
  table_->zrDestroyStringResult(user);
}

TEST_F(AgentClient, AuditLogSinkSetsUpOnceAndRecordsWhatItIsGiven) {
  test::ScratchFolder folder;
  const std::wstring logFile = folder.Child(L"agent-client.jsonl");
  // The library writes its audit records as JSON lines to the file named by this variable. The
  // variable is cleared again before the file is read.
  SetEnvironmentVariableW(ZR_LOG_FILE_VARIABLE, logFile.c_str());

  const AuditLoggerConfiguration configuration{1, 1, L"1.2.3.4"};
  EXPECT_EQ(BuildAuditLoggerConfigurationJson(configuration),
            "{\"domain\":1,\"environment\":1,\"projectVersion\":\"1.2.3.4\"}");
  AuditLoggerSetupResult first = SetupAuditLogger(configuration);
  EXPECT_EQ(first.success, 1u);
  EXPECT_EQ(first.errorMessage, L"");
  // A second setup also reports success, but it writes no second initialize record, as the count
  // of four lines below shows.
  EXPECT_EQ(SetupAuditLogger(configuration).success, 1u);

  // Non-ASCII text and a literal percent sign must reach the record unchanged as UTF-8.
  AuditLogInfo(L"{\"deviceId\":\"d\"}", L"Gr\u00fc\u00dfe 100%");
  AuditLogDebug(nullptr, L"debug text");
  AuditLogError(L"{}", L"error text");
  SetEnvironmentVariableW(ZR_LOG_FILE_VARIABLE, nullptr);

  std::vector<Json::Value> records;
  for (const std::string& line : test::ReadLines(logFile)) {
    Json::Value record;
    ASSERT_TRUE(Json::Reader().parse(line, record)) << line;
    records.push_back(record);
  }
  ASSERT_EQ(records.size(), 4u) << "one initialize, three records";
  EXPECT_EQ(records[0]["call"].asString(), "initialize");
  EXPECT_EQ(records[0]["configuration"]["domain"].asInt(), 1);
  EXPECT_EQ(records[0]["configuration"]["projectVersion"].asString(), "1.2.3.4");
  EXPECT_EQ(records[1]["call"].asString(), "info");
  // ü and ß take two UTF-8 bytes each. The literal is split so that the "e" is not read as part of
  // the \x9f escape.
  EXPECT_EQ(records[1]["message"].asString(), "Gr\xc3\xbc\xc3\x9f" "e 100%");
  EXPECT_EQ(records[1]["fields"].asString(), "{\"deviceId\":\"d\"}");
  EXPECT_EQ(records[2]["call"].asString(), "debug");
  // A null fields argument is recorded as an empty string.
  EXPECT_EQ(records[2]["fields"].asString(), "");
  EXPECT_EQ(records[3]["call"].asString(), "error");
}

TEST_F(AgentClient, LoggerSetUpWithBadJsonGivesAnErrorRecord) {
  // Malformed or null JSON gives an invalid-parameter error record, while well-formed JSON gives
  // null, meaning success.
  ExpectError(table_->zrAuditLoggerInitialize("{not json"), ZR_ERROR_INVALID_PARAMETER);
  ExpectError(table_->zrUserLoggerInitialize(nullptr), ZR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(table_->zrUserLoggerInitialize("{\"app\":\"zarnui\"}"), nullptr);
  EXPECT_EQ(table_->zrUserLoggerSend("a", "b", "c"), nullptr);
}

// A program whose agent-client library is missing or incomplete ends with the message and code.
class AgentClientLoadFailure : public ::testing::Test {
 protected:
  // Set for each test and removed again in TearDown.
  void SetUp() override { SetEnvironmentVariableW(L"ORLITH_NO_MESSAGE_BOX", L"1"); }
  void TearDown() override { SetEnvironmentVariableW(L"ORLITH_NO_MESSAGE_BOX", nullptr); }

  // Runs the binding in a copy of the peer placed in its own folder; returns its exit code.
  DWORD RunCopiedPeer() {
    const std::wstring program = test::CopyPeerTo(folder_.Path(), L"ZarnCommonTestPeer.exe");
    test::ChildProcess peer(program, {L"agent-load", folder_.Path()});
    // Only the low byte of the exit code is compared; the expected codes 2 and 127 both fit in it.
    return peer.WaitForExit() & 0xFF;
  }
  std::string LogText() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_.Path()))) {
      // Joins the text of every file in the folder whose name begins with PEER_.
      if (entry.path().filename().wstring().rfind(L"PEER_", 0) == 0) text += test::ReadFileBytes(entry.path().wstring());
    }
    return text;
  }

  test::ScratchFolder folder_;
};

TEST_F(AgentClientLoadFailure, MissingLibraryEndsTheProcessWithTheFileNotFoundCode) {
  // With no library copied next to the peer, it ends with code 2 and logs that code.
  EXPECT_EQ(RunCopiedPeer(), 2u);
  EXPECT_THAT(LogText(), ::testing::HasSubstr("[ERROR] Agent verification failed. Error code : 2"));
}

TEST_F(AgentClientLoadFailure, LibraryWithoutTheLastExportEndsTheProcess) {
  // A library that lacks its last export ends the peer with ERROR_PROC_NOT_FOUND, which is 127.
  ASSERT_TRUE(CopyFileW((GetModuleDirectory() + L"\\AgentClientWithoutLastExport.dll").c_str(),
                        folder_.Child(kAgentClientLibraryName).c_str(), FALSE));
  EXPECT_EQ(RunCopiedPeer(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_THAT(LogText(), ::testing::HasSubstr("[ERROR] Agent verification failed. Error code : 127"));
}

TEST(AgentClientLoadFailureBox, IsAnErrorBoxAboveEveryWindow) {
  // An error icon, topmost, so that the failure never hides behind another window.
  EXPECT_EQ(kAgentLoadFailureBoxStyle, 0x40010u);
}

TEST_F(AgentClientLoadFailure, CompleteLibraryLoads) {
  // With the complete library from the test folder, the peer exits with 0 and logs no failure.
  ASSERT_TRUE(CopyFileW((GetModuleDirectory() + L"\\" + kAgentClientLibraryName).c_str(),
                        folder_.Child(kAgentClientLibraryName).c_str(), FALSE));
  EXPECT_EQ(RunCopiedPeer(), 0u);
  EXPECT_THAT(LogText(), ::testing::Not(::testing::HasSubstr("Agent verification failed")));
}

}  // namespace
