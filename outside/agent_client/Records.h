// Making and releasing the records of the library's C interface. Every record made here is
// registered as live; the release functions check and unregister it, then free it with all its
// texts. Releasing null does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/agent_client/QueltAgentClient.h"

namespace agent_client {

struct CloudError {
  int32_t code = 0;
  std::string message;
};

struct TokenFacts {
  std::string accessToken;
  int32_t accessTokenExpiresIn = 0;
  std::string refreshToken;
  int32_t refreshTokenExpiresIn = 0;
  // What the realm tells of the signed-in user along with the token.
  std::string userUuid;
  std::string userId;
  std::string userName;
};

struct TunnelFacts {
  std::string address;
  std::string tunnelId;
  std::string endpointHost;
  std::string peerPublicKey;
  std::string tunnelName;
  uint32_t endpointPort = 0;
  std::string cipherAlgorithm;
};

// The message of a library error code, as the error records carry it.
const char* MessageOfCode(int32_t code);
CloudError ErrorOfCode(int32_t code);

// Null only when memory runs out.
ZrError* MakeError(const CloudError& error);
ZrStringResult* MakeStringResult(const std::string& text);
ZrStringResult* MakeStringResult(const CloudError& error);
ZrTokenResult* MakeTokenResult(const TokenFacts& token);
ZrTokenResult* MakeTokenResult(const CloudError& error);
ZrTunnelConfigResult* MakeTunnelConfigResult(const TunnelFacts& tunnel);
ZrTunnelConfigResult* MakeTunnelConfigResult(const CloudError& error);
ZrTunnelArrayResult* MakeTunnelArrayResult(const std::vector<std::string>& tunnelIds);
ZrTunnelArrayResult* MakeTunnelArrayResult(const CloudError& error);

void ReleaseError(ZrError* error);
void ReleaseStringResult(ZrStringResult* result);
void ReleaseTokenResult(ZrTokenResult* result);
void ReleaseTunnelConfigResult(ZrTunnelConfigResult* result);
void ReleaseTunnelArrayResult(ZrTunnelArrayResult* result);

}  // namespace agent_client
