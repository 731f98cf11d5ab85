// The 36 exports: argument checks, the client's local state, and the records that carry each
// outcome back. Cloud work is done by the RealmConnection.
#include <string>

#include "outside/agent_client/AccessClients.h"
#include "outside/agent_client/Loggers.h"
#include "outside/agent_client/QueltAgentClient.h"
#include "outside/agent_client/Records.h"

using namespace agent_client;

namespace {

// Null becomes empty, so a null language fails IsKnownLanguage instead of reaching the comparison.
std::string Text(const char* text) {
  return text ? text : "";
}

// The client of a handle, or the error that tells why it cannot be used; `needToken` also asks
// for an authorized client.
std::optional<AccessClient> UsableClient(int32_t handle, bool needToken, CloudError* error) {
  std::optional<AccessClient> client = FindAccessClient(handle);
  if (!client) {
    *error = ErrorOfCode(ZR_ERROR_NOT_EXIST);
  } else if (needToken && !client->token) {
    *error = ErrorOfCode(ZR_ERROR_UNAUTHORIZED);
    // An unauthorized client is dropped too, so callers only test presence and return the error.
    client.reset();
  }
  return client;
}

// No error becomes a null record, which the exports use to signal success.
ZrError* ErrorRecordOf(const std::optional<CloudError>& error) {
  return error ? MakeError(*error) : nullptr;
}

// A user fact taken from the token of an authorized client.
ZrStringResult* UserFact(int32_t handle, std::string TokenFacts::*fact) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeStringResult(error);
  // The token is present here, since UsableClient refused clients without one.
  return MakeStringResult((*client->token).*fact);
}

ZrStringResult* StringOutcome(const Outcome<std::string>& outcome) {
  return outcome.value ? MakeStringResult(*outcome.value) : MakeStringResult(outcome.error);
}

// Exact, case-sensitive match: "EN" is refused.
bool IsKnownLanguage(const std::string& language) {
  return language == "en" || language == "ko" || language == "ja";
}

}  // namespace

extern "C" {

// zrAuthorizeWithIdPassword builds this result with MakeStringResult, so it is released as a
// string result.
void zrDestroyJwtAccessTokenResult(ZrJwtAccessTokenResult* result) {
  ReleaseStringResult(result);
}

void zrDestroyTokenResult(ZrTokenResult* result) {
  ReleaseTokenResult(result);
}

void zrDestroyTunnelArrayResult(ZrTunnelArrayResult* result) {
  ReleaseTunnelArrayResult(result);
}

void zrDestroyTunnelConfigResult(ZrTunnelConfigResult* result) {
  ReleaseTunnelConfigResult(result);
}

void zrDestroyError(ZrError* error) {
  ReleaseError(error);
}

void zrDestroyStringResult(ZrStringResult* result) {
  ReleaseStringResult(result);
}

int32_t zrCreateAccessClient(const char* serverAddress, const char* realmId, const char* clientId,
                             const char* clientSecret) {
  // Failures come back negated, while AddAccessClient's handles start at 1, so the sign tells a
  // code from a handle.
  if (!serverAddress || !realmId || !clientId || !clientSecret) return -ZR_ERROR_INVALID_PARAMETER;
  return AddAccessClient(ClientSettings{serverAddress, realmId, clientId, clientSecret});
}

void zrDestroyAccessClient(int32_t handle) {
  // An unknown handle is ignored, since erasing a missing key does nothing.
  RemoveAccessClient(handle);
}

ZrTokenResult* zrAuthorize(int32_t handle, const char* authorizationCode, const char* redirectUri,
                           const char* language) {
  // Arguments are checked before the handle, so bad arguments on an unknown handle still give
  // INVALID_PARAMETER.
  if (!authorizationCode || !redirectUri || !IsKnownLanguage(Text(language))) {
    return MakeTokenResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  }
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, false, &error);
  if (!client) return MakeTokenResult(error);
  // A second authorization is refused until zrRevoke clears the token.
  if (client->token) return MakeTokenResult(ErrorOfCode(ZR_ERROR_ALREADY_AUTHORIZED));

  // The cloud call works on the copy with no registry lock held; the token is stored only after it
  // succeeds.
  Outcome<TokenFacts> outcome =
      GetRealmConnection().Authorize(client->settings, authorizationCode, redirectUri, language);
  // A failed authorization leaves the stored client without a token.
  if (!outcome.value) return MakeTokenResult(outcome.error);
  UpdateAccessClient(handle, [&](AccessClient& stored) { stored.token = outcome.value; });
  return MakeTokenResult(*outcome.value);
}

ZrJwtAccessTokenResult* zrAuthorizeWithIdPassword(int32_t handle, const char* userId, const char* password) {
  if (!userId || !password) return MakeStringResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  CloudError error;
  // Only the handle's existence is checked, so an unknown handle gets NOT_EXIST and every other
  // call UNAUTHORIZED.
  if (!UsableClient(handle, false, &error)) return MakeStringResult(error);
  // Sign-in by password is not offered by the realms this system talks to.
  return MakeStringResult(ErrorOfCode(ZR_ERROR_UNAUTHORIZED));
}

ZrError* zrRevoke(int32_t handle) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeError(error);
  if (auto failure = GetRealmConnection().Revoke(client->settings, *client->token)) return MakeError(*failure);
  // The local token is dropped only after the realm accepted the revoke; nullptr means success.
  UpdateAccessClient(handle, [](AccessClient& stored) { stored.token.reset(); });
  return nullptr;
}

ZrTunnelConfigResult* zrCreateTunnel(int32_t handle, const char* publicKey, const char* devicePostureJson) {
  if (!publicKey || !devicePostureJson) return MakeTunnelConfigResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeTunnelConfigResult(error);
  // tunnelCreated limits each client to one tunnel and is checked locally before any cloud call.
  if (client->tunnelCreated) return MakeTunnelConfigResult(ErrorOfCode(ZR_ERROR_ALREADY_EXIST));

  Outcome<TunnelFacts> outcome =
      GetRealmConnection().CreateTunnel(client->settings, *client->token, publicKey, devicePostureJson);
  if (!outcome.value) return MakeTunnelConfigResult(outcome.error);
  UpdateAccessClient(handle, [](AccessClient& stored) { stored.tunnelCreated = true; });
  return MakeTunnelConfigResult(*outcome.value);
}

ZrTunnelArrayResult* zrGetTunnels(int32_t handle) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeTunnelArrayResult(error);
  Outcome<std::vector<std::string>> outcome = GetRealmConnection().GetTunnels(client->settings, *client->token);
  // Listing tunnels changes no local state.
  return outcome.value ? MakeTunnelArrayResult(*outcome.value) : MakeTunnelArrayResult(outcome.error);
}

ZrError* zrDestroyTunnel(int32_t handle) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeError(error);
  // Without a tunnel recorded locally the realm is not asked at all.
  if (!client->tunnelCreated) return MakeError(ErrorOfCode(ZR_ERROR_NOT_EXIST));
  if (auto failure = GetRealmConnection().DestroyTunnel(client->settings, *client->token)) {
    return MakeError(*failure);
  }
  UpdateAccessClient(handle, [](AccessClient& stored) { stored.tunnelCreated = false; });
  return nullptr;
}

ZrTokenResult* zrGetToken(int32_t handle) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  // Hands back the token stored by zrAuthorize without asking the realm.
  return client ? MakeTokenResult(*client->token) : MakeTokenResult(error);
}

ZrStringResult* zrGetPolicies(int32_t handle, int32_t kind) {
  // 1 is the only accepted kind, checked before the handle.
  if (kind != 1) return MakeStringResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeStringResult(error);
  return StringOutcome(GetRealmConnection().GetPolicies(client->settings, *client->token));
}

ZrError* zrSetEventListener(int32_t handle, ZrEventListener listener) {
  // No token is needed, and any listener value is stored, null included.
  if (!UpdateAccessClient(handle, [&](AccessClient& stored) { stored.listener = listener; })) {
    return MakeError(ErrorOfCode(ZR_ERROR_NOT_EXIST));
  }
  return nullptr;
}

ZrError* zrHealthCheckStart(int32_t handle) {
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeError(error);
  // Starting twice is refused; the flag is set only after the realm reports no failure.
  if (client->healthCheckRunning) return MakeError(ErrorOfCode(ZR_ERROR_ALREADY_EXIST));
  if (auto failure = GetRealmConnection().StartHealthCheck(client->settings, *client->token)) {
    return MakeError(*failure);
  }
  UpdateAccessClient(handle, [](AccessClient& stored) { stored.healthCheckRunning = true; });
  return nullptr;
}

ZrError* zrHealthCheckStop(int32_t handle) {
  CloudError error;
  // Stopping needs no token and is a successful no-op when nothing runs, so it still works after
  // zrRevoke.
  const std::optional<AccessClient> client = UsableClient(handle, false, &error);
  if (!client) return MakeError(error);
  if (!client->healthCheckRunning) return nullptr;
  if (auto failure = GetRealmConnection().StopHealthCheck(client->settings)) return MakeError(*failure);
  UpdateAccessClient(handle, [](AccessClient& stored) { stored.healthCheckRunning = false; });
  return nullptr;
}

ZrStringResult* zrGetUserUUID(int32_t handle) {
  return UserFact(handle, &TokenFacts::userUuid);
}

ZrStringResult* zrGetUserID(int32_t handle) {
  return UserFact(handle, &TokenFacts::userId);
}

ZrStringResult* zrGetUserName(int32_t handle) {
  return UserFact(handle, &TokenFacts::userName);
}

ZrError* zrSendDevicePosture(int32_t handle, const char* devicePostureJson) {
  if (!devicePostureJson) return MakeError(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  CloudError error;
  const std::optional<AccessClient> client = UsableClient(handle, true, &error);
  if (!client) return MakeError(error);
  // A failure from the realm becomes an error record, success becomes nullptr.
  return ErrorRecordOf(GetRealmConnection().SendDevicePosture(client->settings, *client->token, devicePostureJson));
}

// This call and zrGetSettings need no client handle, only the server address and realm.
ZrStringResult* zrGetDisplayName(const char* serverAddress, const char* realmId) {
  if (!serverAddress || !realmId) return MakeStringResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  return StringOutcome(GetRealmConnection().GetDisplayName(serverAddress, realmId));
}

ZrStringResult* zrGetSettings(const char* serverAddress, const char* realmId) {
  if (!serverAddress || !realmId) return MakeStringResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  return StringOutcome(GetRealmConnection().GetSettings(serverAddress, realmId));
}

ZrStringResult* zrValidateRealm(const char* serverAddress, const char* realmId, const char* clientId,
                                const char* clientSecret, const char* stage, const char* cloudName) {
  if (!serverAddress || !realmId || !clientId || !clientSecret || !stage || !cloudName) {
    return MakeStringResult(ErrorOfCode(ZR_ERROR_INVALID_PARAMETER));
  }
  // These settings are only passed to the check and never registered, so no handle is created.
  const ClientSettings client{serverAddress, realmId, clientId, clientSecret};
  return StringOutcome(GetRealmConnection().ValidateRealm(client, stage, cloudName));
}

ZrError* zrAuditLoggerInitialize(const char* configurationJson) {
  // Only initialization reports an error; the set and send exports below return nullptr whatever
  // happens.
  return ErrorRecordOf(InitializeAuditLogger(configurationJson));
}

ZrError* zrAuditLoggerSetUserField(const char* name, const char* value) {
  SetAuditUserField(name, value);
  return nullptr;
}

ZrError* zrAuditLoggerInfo(const char* message, const char* fieldsJson) {
  SendAuditRecord("info", message, fieldsJson);
  return nullptr;
}

ZrError* zrAuditLoggerDebug(const char* message, const char* fieldsJson) {
  SendAuditRecord("debug", message, fieldsJson);
  return nullptr;
}

ZrError* zrAuditLoggerWarn(const char* message, const char* fieldsJson) {
  SendAuditRecord("warn", message, fieldsJson);
  return nullptr;
}

ZrError* zrAuditLoggerError(const char* message, const char* fieldsJson) {
  SendAuditRecord("error", message, fieldsJson);
  return nullptr;
}

ZrError* zrAuditLoggerFatal(const char* message, const char* fieldsJson) {
  SendAuditRecord("fatal", message, fieldsJson);
  return nullptr;
}

ZrError* zrUserLoggerInitialize(const char* configurationJson) {
  return ErrorRecordOf(InitializeUserLogger(configurationJson));
}

ZrError* zrUserLoggerSetUserField(const char* name, const char* value) {
  SetUserLogField(name, value);
  return nullptr;
}

ZrError* zrUserLoggerSend(const char* first, const char* second, const char* third) {
  // The three arguments pass through unchecked, nulls included.
  SendUserLogRecord(first, second, third);
  return nullptr;
}

}  // extern "C"
