/* libqueltvpn-agent-client.dll: the agent-client library that carries all work with the cloud
 * side (access clients, authorization, policy, tunnels, events, health checks, audit and user
 * logs). Programs bind it at run time by name (GetProcAddress); this header gives the record
 * layouts and the export signatures.
 *
 * Records: every word is 8 bytes; every text is UTF-8 and zero-terminated. Every record the
 * library returns belongs to the library and goes back through its matching zrDestroy* export.
 * A null result pointer means the library could not allocate; a bare error record returned alone
 * is null on success.
 *
 *   ZrStringResult* result = zrGetPolicies(handle, 1);
 *   if (result && !result->error) use(result->value->text);
 *   zrDestroyStringResult(result);
 */
#ifndef QUELT_AGENT_CLIENT_H
#define QUELT_AGENT_CLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* word 0: error code (low half); word 1: message. */
typedef struct ZrError {
  int32_t code;
  uint32_t reserved;
  const char* message;
} ZrError;

typedef struct ZrStringValue {
  const char* text;
} ZrStringValue;

/* word 0: value; word 1: error or null. */
typedef struct ZrStringResult {
  ZrStringValue* value;
  ZrError* error;
} ZrStringResult;

/* The same shape carries a JWT access token. */
typedef ZrStringResult ZrJwtAccessTokenResult;

typedef struct ZrTokenValue {
  const char* accessToken;       /* word 0 */
  uint64_t reserved1;            /* word 1 */
  int32_t accessTokenExpiresIn;  /* word 2, low half */
  uint32_t reserved2;
  const char* refreshToken;      /* word 3 */
  uint64_t reserved4;            /* word 4 */
  int32_t refreshTokenExpiresIn; /* word 5, low half */
  uint32_t reserved5;
} ZrTokenValue;

typedef struct ZrTokenResult {
  ZrTokenValue* value;
  ZrError* error;
} ZrTokenResult;

typedef struct ZrTunnelConfigValue {
  const char* address;        /* word 0: the client's assigned address */
  uint64_t reserved1;
  const char* tunnelId;       /* word 2 */
  uint64_t reserved3;
  const char* endpointHost;   /* word 4 */
  uint64_t reserved5;
  const char* peerPublicKey;  /* word 6 */
  uint64_t reserved7;
  const char* tunnelName;     /* word 8 */
  uint64_t reserved9;
  uint32_t endpointPort;      /* word 10, low half */
  uint32_t reserved10;
  const char* cipherAlgorithm; /* word 11 */
} ZrTunnelConfigValue;

typedef struct ZrTunnelConfigResult {
  ZrTunnelConfigValue* value;
  ZrError* error;
} ZrTunnelConfigResult;

/* A list of tunnel ids. */
typedef struct ZrTunnelArrayValue {
  const char** tunnelIds;
  uint64_t count;
} ZrTunnelArrayValue;

typedef struct ZrTunnelArrayResult {
  ZrTunnelArrayValue* value;
  ZrError* error;
} ZrTunnelArrayResult;

/* Called on a thread of the library with the client handle and one event JSON text. */
typedef void (*ZrEventListener)(int32_t handle, const char* eventJson);

/* The 36 exports, in the order of the library's export table (ordinals 1 to 36). */
void zrDestroyJwtAccessTokenResult(ZrJwtAccessTokenResult* result);
void zrDestroyTokenResult(ZrTokenResult* result);
void zrDestroyTunnelArrayResult(ZrTunnelArrayResult* result);
void zrDestroyTunnelConfigResult(ZrTunnelConfigResult* result);
void zrDestroyError(ZrError* error);
void zrDestroyStringResult(ZrStringResult* result);
int32_t zrCreateAccessClient(const char* serverAddress, const char* realmId, const char* clientId,
                             const char* clientSecret);
void zrDestroyAccessClient(int32_t handle);
ZrTokenResult* zrAuthorize(int32_t handle, const char* authorizationCode, const char* redirectUri,
                           const char* language);
ZrJwtAccessTokenResult* zrAuthorizeWithIdPassword(int32_t handle, const char* userId, const char* password);
ZrError* zrRevoke(int32_t handle);
ZrTunnelConfigResult* zrCreateTunnel(int32_t handle, const char* publicKey, const char* devicePostureJson);
ZrTunnelArrayResult* zrGetTunnels(int32_t handle);
ZrError* zrDestroyTunnel(int32_t handle);
ZrTokenResult* zrGetToken(int32_t handle);
ZrStringResult* zrGetPolicies(int32_t handle, int32_t kind);
ZrError* zrSetEventListener(int32_t handle, ZrEventListener listener);
ZrError* zrHealthCheckStart(int32_t handle);
ZrError* zrHealthCheckStop(int32_t handle);
ZrStringResult* zrGetUserUUID(int32_t handle);
ZrStringResult* zrGetUserID(int32_t handle);
ZrStringResult* zrGetUserName(int32_t handle);
ZrError* zrSendDevicePosture(int32_t handle, const char* devicePostureJson);
ZrStringResult* zrGetDisplayName(const char* serverAddress, const char* realmId);
ZrStringResult* zrGetSettings(const char* serverAddress, const char* realmId);
ZrStringResult* zrValidateRealm(const char* serverAddress, const char* realmId, const char* clientId,
                                const char* clientSecret, const char* stage, const char* cloudName);
ZrError* zrAuditLoggerInitialize(const char* configurationJson);
ZrError* zrAuditLoggerSetUserField(const char* name, const char* value);
ZrError* zrAuditLoggerInfo(const char* message, const char* fieldsJson);
ZrError* zrAuditLoggerDebug(const char* message, const char* fieldsJson);
ZrError* zrAuditLoggerWarn(const char* message, const char* fieldsJson);
ZrError* zrAuditLoggerError(const char* message, const char* fieldsJson);
ZrError* zrAuditLoggerFatal(const char* message, const char* fieldsJson);
ZrError* zrUserLoggerInitialize(const char* configurationJson);
ZrError* zrUserLoggerSetUserField(const char* name, const char* value);
ZrError* zrUserLoggerSend(const char* first, const char* second, const char* third);

/* The export names in table order, for binders: X(name) per export. */
#define ZR_AGENT_CLIENT_EXPORTS(X)                                                              \
  X(zrDestroyJwtAccessTokenResult) X(zrDestroyTokenResult) X(zrDestroyTunnelArrayResult)       \
  X(zrDestroyTunnelConfigResult) X(zrDestroyError) X(zrDestroyStringResult)                    \
  X(zrCreateAccessClient) X(zrDestroyAccessClient) X(zrAuthorize) X(zrAuthorizeWithIdPassword) \
  X(zrRevoke) X(zrCreateTunnel) X(zrGetTunnels) X(zrDestroyTunnel) X(zrGetToken)               \
  X(zrGetPolicies) X(zrSetEventListener) X(zrHealthCheckStart) X(zrHealthCheckStop)            \
  X(zrGetUserUUID) X(zrGetUserID) X(zrGetUserName) X(zrSendDevicePosture) X(zrGetDisplayName)  \
  X(zrGetSettings) X(zrValidateRealm) X(zrAuditLoggerInitialize) X(zrAuditLoggerSetUserField)  \
  X(zrAuditLoggerInfo) X(zrAuditLoggerDebug) X(zrAuditLoggerWarn) X(zrAuditLoggerError)        \
  X(zrAuditLoggerFatal) X(zrUserLoggerInitialize) X(zrUserLoggerSetUserField) X(zrUserLoggerSend)

/* Error codes the library gives. */
enum {
  ZR_ERROR_OUT_OF_MEMORY = 0,
  ZR_ERROR_INVALID_PARAMETER = 1,
  ZR_ERROR_RESPONSE_PARSING = 2,
  ZR_ERROR_ALREADY_EXIST = 3,
  ZR_ERROR_ALREADY_CONNECTED = 4,
  ZR_ERROR_NOT_EXIST = 5,
  ZR_ERROR_UNAUTHORIZED = 6,
  ZR_ERROR_ALREADY_AUTHORIZED = 7,
  /* The realm server could not be reached. */
  ZR_ERROR_NETWORK = 8
};

#ifdef __cplusplus
}
#endif

#endif /* QUELT_AGENT_CLIENT_H */
