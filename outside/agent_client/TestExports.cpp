// Test-only exports: live record counters and sample records of every kind.
#include "outside/agent_client/LiveRecords.h"
#include "outside/agent_client/QueltAgentClientTesting.h"
#include "outside/agent_client/Records.h"

using namespace agent_client;

extern "C" {

// Returns LiveRecordCount() unchanged, exported with C linkage under a test name.
uint64_t zrTestLiveRecordCount(void) {
  return LiveRecordCount();
}

uint64_t zrTestBadReleaseCount(void) {
  return BadReleaseCount();
}

// Builds one sample record for each ZR_TEST_* kind; any other kind yields nullptr, so callers must
// check the result before using it.
void* zrTestMakeRecord(int32_t kind) {
  switch (kind) {
    case ZR_TEST_ERROR:
      return MakeError(ErrorOfCode(ZR_ERROR_NOT_EXIST));
    case ZR_TEST_STRING_RESULT:
      return MakeStringResult(std::string("{\"sample\":\"string\"}"));
    case ZR_TEST_JWT_RESULT:
      // The JWT kind goes through MakeStringResult exactly like the plain string kind; only the
      // text differs.
      return MakeStringResult(std::string("eyJhbGciOiJub25lIn0.eyJzdWIiOiJzYW1wbGUifQ."));
    case ZR_TEST_TOKEN_RESULT:
      return MakeTokenResult(TokenFacts{"access-sample", 300, "refresh-sample", 1800, "uuid", "id", "name"});
    case ZR_TEST_TUNNEL_CONFIG_RESULT:
      return MakeTunnelConfigResult(
          TunnelFacts{"10.0.0.2", "tunnel-1", "127.0.0.1", "cGVlcg==", "Orlith", 51820, "chacha20poly1305"});
    case ZR_TEST_TUNNEL_ARRAY_RESULT:
      return MakeTunnelArrayResult(std::vector<std::string>{"tunnel-1", "tunnel-2"});
    default:
      return nullptr;
  }
}

}  // extern "C"
