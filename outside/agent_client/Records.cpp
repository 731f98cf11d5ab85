/*
 * Builds the C result records handed across the library boundary and frees them again. Every
 * record and nested value record comes from NewRecord, so each is zeroed and registered as live,
 * and its texts are heap copies the record owns. A result carries either a value record or an
 * error record, and the release functions walk the same shape in reverse: each nested record
 * passes its own live check before its texts are freed. Allocation uses nothrow new, so a failed
 * step leaves a null field instead of throwing.
 */
#include "outside/agent_client/Records.h"

#include <cstring>
#include <new>

#include "outside/agent_client/LiveRecords.h"

// These assertions hold the structs to the 8-byte word layout the header documents; for example,
// refreshToken must sit at word 3, byte 24.
static_assert(sizeof(ZrError) == 16 && offsetof(ZrError, message) == 8);
static_assert(sizeof(ZrStringResult) == 16 && offsetof(ZrStringResult, error) == 8);
static_assert(offsetof(ZrTokenValue, accessTokenExpiresIn) == 16 && offsetof(ZrTokenValue, refreshToken) == 24 &&
              offsetof(ZrTokenValue, refreshTokenExpiresIn) == 40 && sizeof(ZrTokenValue) == 48);
static_assert(offsetof(ZrTunnelConfigValue, tunnelId) == 16 && offsetof(ZrTunnelConfigValue, endpointHost) == 32 &&
              offsetof(ZrTunnelConfigValue, peerPublicKey) == 48 && offsetof(ZrTunnelConfigValue, tunnelName) == 64 &&
              offsetof(ZrTunnelConfigValue, endpointPort) == 80 &&
              offsetof(ZrTunnelConfigValue, cipherAlgorithm) == 88);

namespace agent_client {
namespace {

char* CopyText(const std::string& text) {
  // Copies the terminator too, so "ab" takes 3 bytes. Null comes back when memory runs out,
  // leaving that field null.
  char* copy = new (std::nothrow) char[text.size() + 1];
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void FreeText(const char* text) {
  delete[] text;
}

// A zeroed, registered record; null when memory runs out.
template <typename T>
T* NewRecord() {
  // Braced value-initialization zeroes every pointer and count, which the release paths rely on to
  // skip parts that were never filled.
  T* record = new (std::nothrow) T{};
  if (record) RegisterRecord(record);
  return record;
}

// Unregisters and frees; a pointer that is not live is left alone.
template <typename T, typename FreeInner>
void DeleteRecord(T* record, FreeInner freeInner) {
  // freeInner runs before delete so that the inner pointers are still readable. A null record is
  // skipped before the registry is consulted.
  if (!record || !UnregisterRecord(record)) return;
  freeInner(record);
  delete record;
}

template <typename Result>
Result* ResultWithError(const CloudError& error) {
  Result* result = NewRecord<Result>();
  if (!result) return nullptr;
  // The value field stays null. If MakeError itself fails, the result holds neither a value nor an
  // error.
  result->error = MakeError(error);
  return result;
}

void FreeTokenTexts(ZrTokenValue* value) {
  FreeText(value->accessToken);
  FreeText(value->refreshToken);
}

void FreeTunnelTexts(ZrTunnelConfigValue* value) {
  for (const char* text : {value->address, value->tunnelId, value->endpointHost, value->peerPublicKey,
                           value->tunnelName, value->cipherAlgorithm}) {
    FreeText(text);
  }
}

void FreeTunnelIds(ZrTunnelArrayValue* value) {
  // count holds only the ids actually copied, so a partly filled array frees just those; delete[]
  // on a null array does nothing.
  for (uint64_t i = 0; i < value->count; ++i) FreeText(value->tunnelIds[i]);
  delete[] value->tunnelIds;
}

}  // namespace

const char* MessageOfCode(int32_t code) {
  // Unlisted codes, such as 9, fall to "Unknown error". The returned strings are literals and need
  // no freeing.
  switch (code) {
    case ZR_ERROR_OUT_OF_MEMORY: return "Out of memory";
    case ZR_ERROR_INVALID_PARAMETER: return "Invalid parameter";
    case ZR_ERROR_RESPONSE_PARSING: return "Inner response parsing error";
    case ZR_ERROR_ALREADY_EXIST: return "Already exist";
    case ZR_ERROR_ALREADY_CONNECTED: return "Already connected";
    case ZR_ERROR_NOT_EXIST: return "Not exist";
    case ZR_ERROR_UNAUTHORIZED: return "Unauthorized";
    case ZR_ERROR_ALREADY_AUTHORIZED: return "Already authorized";
    case ZR_ERROR_NETWORK: return "The realm server could not be reached";
    default: return "Unknown error";
  }
}

CloudError ErrorOfCode(int32_t code) {
  return CloudError{code, MessageOfCode(code)};
}

ZrError* MakeError(const CloudError& error) {
  ZrError* record = NewRecord<ZrError>();
  if (!record) return nullptr;
  record->code = error.code;
  record->message = CopyText(error.message);
  return record;
}

ZrStringResult* MakeStringResult(const std::string& text) {
  ZrStringResult* result = NewRecord<ZrStringResult>();
  if (!result) return nullptr;
  result->value = NewRecord<ZrStringValue>();
  // If the value record cannot be made, the result is still returned, with both fields null.
  if (result->value) result->value->text = CopyText(text);
  return result;
}

ZrStringResult* MakeStringResult(const CloudError& error) {
  return ResultWithError<ZrStringResult>(error);
}

ZrTokenResult* MakeTokenResult(const TokenFacts& token) {
  ZrTokenResult* result = NewRecord<ZrTokenResult>();
  if (!result) return nullptr;
  result->value = NewRecord<ZrTokenValue>();
  if (ZrTokenValue* value = result->value) {
    value->accessToken = CopyText(token.accessToken);
    value->accessTokenExpiresIn = token.accessTokenExpiresIn;
    value->refreshToken = CopyText(token.refreshToken);
    value->refreshTokenExpiresIn = token.refreshTokenExpiresIn;
  }
  return result;
}

ZrTokenResult* MakeTokenResult(const CloudError& error) {
  return ResultWithError<ZrTokenResult>(error);
}

ZrTunnelConfigResult* MakeTunnelConfigResult(const TunnelFacts& tunnel) {
  ZrTunnelConfigResult* result = NewRecord<ZrTunnelConfigResult>();
  if (!result) return nullptr;
  result->value = NewRecord<ZrTunnelConfigValue>();
  if (ZrTunnelConfigValue* value = result->value) {
    value->address = CopyText(tunnel.address);
    value->tunnelId = CopyText(tunnel.tunnelId);
    value->endpointHost = CopyText(tunnel.endpointHost);
    value->peerPublicKey = CopyText(tunnel.peerPublicKey);
    value->tunnelName = CopyText(tunnel.tunnelName);
    value->endpointPort = tunnel.endpointPort;
    value->cipherAlgorithm = CopyText(tunnel.cipherAlgorithm);
  }
  return result;
}

ZrTunnelConfigResult* MakeTunnelConfigResult(const CloudError& error) {
  return ResultWithError<ZrTunnelConfigResult>(error);
}

ZrTunnelArrayResult* MakeTunnelArrayResult(const std::vector<std::string>& tunnelIds) {
  ZrTunnelArrayResult* result = NewRecord<ZrTunnelArrayResult>();
  if (!result) return nullptr;
  result->value = NewRecord<ZrTunnelArrayValue>();
  if (ZrTunnelArrayValue* value = result->value) {
    // Allocates one spare zeroed slot past the ids: two ids give three slots with the last one
    // null, and an empty list still gets one null slot.
    value->tunnelIds = new (std::nothrow) const char*[tunnelIds.size() + 1]{};
    if (value->tunnelIds) {
      // count rises with each copy, so it matches the stored ids even when a failed CopyText
      // stores null.
      for (const std::string& id : tunnelIds) value->tunnelIds[value->count++] = CopyText(id);
    }
  }
  return result;
}

ZrTunnelArrayResult* MakeTunnelArrayResult(const CloudError& error) {
  return ResultWithError<ZrTunnelArrayResult>(error);
}

void ReleaseError(ZrError* error) {
  DeleteRecord(error, [](ZrError* record) { FreeText(record->message); });
}

void ReleaseStringResult(ZrStringResult* result) {
  DeleteRecord(result, [](ZrStringResult* record) {
    // The value and error are registered records of their own, so each passes its own live check;
    // a null one is skipped.
    DeleteRecord(record->value, [](ZrStringValue* value) { FreeText(value->text); });
    ReleaseError(record->error);
  });
}

void ReleaseTokenResult(ZrTokenResult* result) {
  DeleteRecord(result, [](ZrTokenResult* record) {
    DeleteRecord(record->value, FreeTokenTexts);
    ReleaseError(record->error);
  });
}

void ReleaseTunnelConfigResult(ZrTunnelConfigResult* result) {
  DeleteRecord(result, [](ZrTunnelConfigResult* record) {
    DeleteRecord(record->value, FreeTunnelTexts);
    ReleaseError(record->error);
  });
}

void ReleaseTunnelArrayResult(ZrTunnelArrayResult* result) {
  DeleteRecord(result, [](ZrTunnelArrayResult* record) {
    DeleteRecord(record->value, FreeTunnelIds);
    ReleaseError(record->error);
  });
}

}  // namespace agent_client
