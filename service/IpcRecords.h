// Records of the request/reply protocol between the user application and the agent service:
// the 144-byte header and one fixed layout per request id. Sizes and offsets are the protocol
// itself, so every one of them is checked at compile time.
//
//   auto request = MakeIpcRequest<AuthCodeRequest>(token.c_str());
//   VtCopyToField(request.serverAddress, address.c_str());   // cut to fit, NUL, zero fill
//   auto reply = MakeIpcReply<AuthCodeRequest>();            // status preset to kIpcStatusNotHandled
//   std::wstring id = IpcFieldText(request.tunnelId);         // never reads past the field
#pragma once

#include "core/VtString.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

static_assert(sizeof(wchar_t) == 2, "IPC texts are UTF-16");

inline constexpr uint32_t kZarnIpcMagic = 0x5A41524E;  // "ZARN"; in memory 4E 52 41 5A
inline constexpr wchar_t kZarnServiceQueueName[] = L"DDC88AE0FB55";
inline constexpr uint32_t kIpcHeaderSize = 144;

enum class ZARNIPCRequestId : uint32_t {
  RegisterUIProcess = 1,
  ControlTunnelService = 2,
  CreateTunnelRunner = 3,
  DestroyTunnelRunner = 4,
  AuthCodeRequest = 5,
  GetNetworkInfo = 8,
  CheckRealmId = 9,
  GetRealmSettings = 10,
  SetServicePreference = 11,
};

enum ZARNIPCStatus : uint32_t {
  kIpcStatusOk = 0,
  kIpcStatusFailed = 1,
  kIpcStatusRejected = 2,               // the sender's token is not registered
  kIpcStatusNotHandled = 0xFFFFFFFF,    // preset by the sender; stays when the service drops it
};

struct ZARNIPCRequest {
  uint32_t magic;
  uint32_t requestId;
  wchar_t senderToken[64];  // the sender's UIProcessToken; empty in RegisterUIProcess
  uint32_t payloadSize;     // record size minus the header
  uint32_t replySize;       // size of the reply area the sender provides
};

struct ZARNIPCReply {
  uint32_t magic;
  uint32_t requestId;
  wchar_t senderToken[64];  // zero
  uint32_t payloadSize;
  uint32_t status;          // ZARNIPCStatus
};

// Each request record names its id and its reply record.
struct RegisterUIProcessReply {
  ZARNIPCReply header;
  wchar_t uiProcessToken[64];
};
struct RegisterUIProcessRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::RegisterUIProcess;
  using Reply = RegisterUIProcessReply;
  ZARNIPCRequest header;
  uint32_t sessionId;
  uint32_t processId;
};

struct ControlTunnelServiceReply {
  ZARNIPCReply header;
  uint32_t result;  // 1 when the runner's operation succeeded
};
struct ControlTunnelServiceRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::ControlTunnelService;
  using Reply = ControlTunnelServiceReply;
  ZARNIPCRequest header;
  wchar_t tunnelId[64];
  uint32_t controlCode;  // non-zero starts the tunnel, 0 stops it
};

struct CreateTunnelRunnerReply {
  ZARNIPCReply header;
  wchar_t tunnelId[64];
};
struct CreateTunnelRunnerRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::CreateTunnelRunner;
  using Reply = CreateTunnelRunnerReply;
  ZARNIPCRequest header;
};

struct DestroyTunnelRunnerReply {
  ZARNIPCReply header;
};
struct DestroyTunnelRunnerRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::DestroyTunnelRunner;
  using Reply = DestroyTunnelRunnerReply;
  ZARNIPCRequest header;
  wchar_t tunnelId[64];
};

struct AuthCodeRequestReply {
  ZARNIPCReply header;
  uint8_t unused[132];  // stays zero
};
struct AuthCodeRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::AuthCodeRequest;
  using Reply = AuthCodeRequestReply;
  ZARNIPCRequest header;
  wchar_t tunnelId[64];
  wchar_t serverAddress[1024];
  wchar_t realmId[64];
  wchar_t clientId[260];
  wchar_t clientSecret[260];
  wchar_t authorizationCode[1024];
  uint32_t languageId;  // 1033, 1041 or 1042
};

struct GetNetworkInfoReply {
  ZARNIPCReply header;
  uint32_t unused;
  wchar_t macAddresses[1024];  // every item followed by ","
  wchar_t ipAddresses[1024];
};
struct GetNetworkInfoRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::GetNetworkInfo;
  using Reply = GetNetworkInfoReply;
  ZARNIPCRequest header;
};

struct CheckRealmIdReply {
  ZARNIPCReply header;
  uint32_t valid;
  wchar_t displayName[64];
  uint32_t resultCode;
};
struct CheckRealmIdRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::CheckRealmId;
  using Reply = CheckRealmIdReply;
  ZARNIPCRequest header;
  wchar_t serverAddress[1024];
  wchar_t realmId[64];
  wchar_t clientId[260];
  wchar_t clientSecret[260];
};

struct GetRealmSettingsReply {
  ZARNIPCReply header;
  uint32_t noticeTextEnabled;
  uint32_t noticeLogoEnabled;
  wchar_t realmId[64];
  wchar_t displayName[64];
  wchar_t noticeText[1024];
  wchar_t noticeLogoImageUrl[2048];
};
struct GetRealmSettingsRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::GetRealmSettings;
  using Reply = GetRealmSettingsReply;
  ZARNIPCRequest header;
  wchar_t serverAddress[1024];
  wchar_t realmId[64];
};

struct SetServicePreferenceReply {
  ZARNIPCReply header;
  uint32_t unused;
};
struct SetServicePreferenceRequest {
  static constexpr ZARNIPCRequestId kId = ZARNIPCRequestId::SetServicePreference;
  using Reply = SetServicePreferenceReply;
  ZARNIPCRequest header;
  uint32_t cloudEnvironment;  // 0 public, 1 government
};

// ---- the protocol's layout -------------------------------------------------------------------

#define ZARN_IPC_AT(record, field, offset) static_assert(offsetof(record, field) == (offset))

ZARN_IPC_AT(ZARNIPCRequest, magic, 0);
ZARN_IPC_AT(ZARNIPCRequest, requestId, 4);
ZARN_IPC_AT(ZARNIPCRequest, senderToken, 8);
ZARN_IPC_AT(ZARNIPCRequest, payloadSize, 136);
ZARN_IPC_AT(ZARNIPCRequest, replySize, 140);
static_assert(sizeof(ZARNIPCRequest) == kIpcHeaderSize);
ZARN_IPC_AT(ZARNIPCReply, magic, 0);
ZARN_IPC_AT(ZARNIPCReply, requestId, 4);
ZARN_IPC_AT(ZARNIPCReply, senderToken, 8);
ZARN_IPC_AT(ZARNIPCReply, payloadSize, 136);
ZARN_IPC_AT(ZARNIPCReply, status, 140);
static_assert(sizeof(ZARNIPCReply) == kIpcHeaderSize);

ZARN_IPC_AT(RegisterUIProcessRequest, sessionId, 144);
ZARN_IPC_AT(RegisterUIProcessRequest, processId, 148);
static_assert(sizeof(RegisterUIProcessRequest) == 152);
ZARN_IPC_AT(RegisterUIProcessReply, uiProcessToken, 144);
static_assert(sizeof(RegisterUIProcessReply) == 272);

ZARN_IPC_AT(ControlTunnelServiceRequest, tunnelId, 144);
ZARN_IPC_AT(ControlTunnelServiceRequest, controlCode, 272);
static_assert(sizeof(ControlTunnelServiceRequest) == 276);
ZARN_IPC_AT(ControlTunnelServiceReply, result, 144);
static_assert(sizeof(ControlTunnelServiceReply) == 148);

static_assert(sizeof(CreateTunnelRunnerRequest) == 144);
ZARN_IPC_AT(CreateTunnelRunnerReply, tunnelId, 144);
static_assert(sizeof(CreateTunnelRunnerReply) == 272);

ZARN_IPC_AT(DestroyTunnelRunnerRequest, tunnelId, 144);
static_assert(sizeof(DestroyTunnelRunnerRequest) == 272);
static_assert(sizeof(DestroyTunnelRunnerReply) == 144);

ZARN_IPC_AT(AuthCodeRequest, tunnelId, 144);
ZARN_IPC_AT(AuthCodeRequest, serverAddress, 272);
ZARN_IPC_AT(AuthCodeRequest, realmId, 2320);
ZARN_IPC_AT(AuthCodeRequest, clientId, 2448);
ZARN_IPC_AT(AuthCodeRequest, clientSecret, 2968);
ZARN_IPC_AT(AuthCodeRequest, authorizationCode, 3488);
ZARN_IPC_AT(AuthCodeRequest, languageId, 5536);
static_assert(sizeof(AuthCodeRequest) == 5540);
ZARN_IPC_AT(AuthCodeRequestReply, unused, 144);
static_assert(sizeof(AuthCodeRequestReply) == 276);

static_assert(sizeof(GetNetworkInfoRequest) == 144);
ZARN_IPC_AT(GetNetworkInfoReply, unused, 144);
ZARN_IPC_AT(GetNetworkInfoReply, macAddresses, 148);
ZARN_IPC_AT(GetNetworkInfoReply, ipAddresses, 2196);
static_assert(sizeof(GetNetworkInfoReply) == 4244);

ZARN_IPC_AT(CheckRealmIdRequest, serverAddress, 144);
ZARN_IPC_AT(CheckRealmIdRequest, realmId, 2192);
ZARN_IPC_AT(CheckRealmIdRequest, clientId, 2320);
ZARN_IPC_AT(CheckRealmIdRequest, clientSecret, 2840);
static_assert(sizeof(CheckRealmIdRequest) == 3360);
ZARN_IPC_AT(CheckRealmIdReply, valid, 144);
ZARN_IPC_AT(CheckRealmIdReply, displayName, 148);
ZARN_IPC_AT(CheckRealmIdReply, resultCode, 276);
static_assert(sizeof(CheckRealmIdReply) == 280);

ZARN_IPC_AT(GetRealmSettingsRequest, serverAddress, 144);
ZARN_IPC_AT(GetRealmSettingsRequest, realmId, 2192);
static_assert(sizeof(GetRealmSettingsRequest) == 2320);
ZARN_IPC_AT(GetRealmSettingsReply, noticeTextEnabled, 144);
ZARN_IPC_AT(GetRealmSettingsReply, noticeLogoEnabled, 148);
ZARN_IPC_AT(GetRealmSettingsReply, realmId, 152);
ZARN_IPC_AT(GetRealmSettingsReply, displayName, 280);
ZARN_IPC_AT(GetRealmSettingsReply, noticeText, 408);
ZARN_IPC_AT(GetRealmSettingsReply, noticeLogoImageUrl, 2456);
static_assert(sizeof(GetRealmSettingsReply) == 6552);

ZARN_IPC_AT(SetServicePreferenceRequest, cloudEnvironment, 144);
static_assert(sizeof(SetServicePreferenceRequest) == 148);
static_assert(sizeof(SetServicePreferenceReply) == 148);

#undef ZARN_IPC_AT

// ---- building and reading records ------------------------------------------------------------

// A zeroed request record with its header stamped: magic, id, payload size, the size of its
// reply area and the sender's token (cut to 63 characters).
template <class Request>
Request MakeIpcRequest(const wchar_t* senderToken) {
  Request request{};
  request.header.magic = kZarnIpcMagic;
  request.header.requestId = static_cast<uint32_t>(Request::kId);
  VtCopyToField(request.header.senderToken, senderToken);
  request.header.payloadSize = sizeof(Request) - kIpcHeaderSize;
  request.header.replySize = sizeof(typename Request::Reply);
  return request;
}

// The reply area a sender provides: zero payload, header preset with kIpcStatusNotHandled.
template <class Request>
typename Request::Reply MakeIpcReply() {
  typename Request::Reply reply{};
  reply.header.magic = kZarnIpcMagic;
  reply.header.requestId = static_cast<uint32_t>(Request::kId);
  reply.header.payloadSize = sizeof(reply) - kIpcHeaderSize;
  reply.header.status = kIpcStatusNotHandled;
  return reply;
}

// The text of a fixed field as the other process left it: up to the first NUL, at most the
// whole field when the sender wrote no NUL.
template <size_t N>
std::wstring IpcFieldText(const wchar_t (&field)[N]) {
  return std::wstring(field, wcsnlen(field, N));
}

struct IpcRecordSizes {
  ZARNIPCRequestId id;
  uint32_t requestSize;
  uint32_t replySize;
};

template <class Request>
constexpr IpcRecordSizes SizesOf() {
  return {Request::kId, sizeof(Request), sizeof(typename Request::Reply)};
}

// Every request the service serves, with the exact sizes it accepts.
inline constexpr IpcRecordSizes kServiceIpcRequests[] = {
    SizesOf<RegisterUIProcessRequest>(),   SizesOf<ControlTunnelServiceRequest>(),
    SizesOf<CreateTunnelRunnerRequest>(),  SizesOf<DestroyTunnelRunnerRequest>(),
    SizesOf<AuthCodeRequest>(),            SizesOf<GetNetworkInfoRequest>(),
    SizesOf<CheckRealmIdRequest>(),        SizesOf<GetRealmSettingsRequest>(),
    SizesOf<SetServicePreferenceRequest>(),
};

// True when (id, request size, reply size) is one row of kServiceIpcRequests.
constexpr bool IsServiceIpcRequest(uint32_t id, uint32_t requestSize, uint32_t replySize) {
  for (const IpcRecordSizes& row : kServiceIpcRequests) {
    if (static_cast<uint32_t>(row.id) == id && row.requestSize == requestSize && row.replySize == replySize)
      return true;
  }
  return false;
}
