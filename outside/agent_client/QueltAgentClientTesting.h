/* Test-only exports of the agent-client stand-in (after the 36 of QueltAgentClient.h): live
 * record counters, so that tests catch leaks and double releases, and sample records of every
 * kind, so that tests can round-trip each through its release export.
 *
 * The audit and user loggers append one JSON line per call to the file named by the environment
 * variable QUELT_AGENT_CLIENT_LOG_FILE (nothing is written without it).
 */
#ifndef QUELT_AGENT_CLIENT_TESTING_H
#define QUELT_AGENT_CLIENT_TESTING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZR_LOG_FILE_VARIABLE L"QUELT_AGENT_CLIENT_LOG_FILE"

typedef enum ZrTestRecordKind {
  ZR_TEST_ERROR = 0,               /* ZrError */
  ZR_TEST_STRING_RESULT = 1,       /* ZrStringResult with a value */
  ZR_TEST_JWT_RESULT = 2,          /* ZrJwtAccessTokenResult with a value */
  ZR_TEST_TOKEN_RESULT = 3,        /* ZrTokenResult with a value */
  ZR_TEST_TUNNEL_CONFIG_RESULT = 4, /* ZrTunnelConfigResult with a value */
  ZR_TEST_TUNNEL_ARRAY_RESULT = 5  /* ZrTunnelArrayResult with two ids */
} ZrTestRecordKind;

/* Records handed out and not yet released. */
uint64_t zrTestLiveRecordCount(void);
/* Releases of pointers that were not live records (double or foreign releases); such a release
 * frees nothing. */
uint64_t zrTestBadReleaseCount(void);
/* A fully filled record of the kind, or null for an unknown kind. */
void* zrTestMakeRecord(int32_t kind);

typedef uint64_t (*ZrTestCounterFunction)(void);
typedef void* (*ZrTestMakeRecordFunction)(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif /* QUELT_AGENT_CLIENT_TESTING_H */
