// The cloud side of the library: every operation that needs the realm server goes through a
// RealmConnection. Until the network side exists the offline connection answers each operation
// with a network error record, never with a made-up success.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outside/agent_client/Records.h"

namespace agent_client {

// What an access client was created with.
struct ClientSettings {
  std::string serverAddress;
  std::string realmId;
  std::string clientId;
  std::string clientSecret;
};

template <typename T>
struct Outcome {
  std::optional<T> value;
  CloudError error;  // meaningful when value is empty
};

class RealmConnection {
 public:
  virtual ~RealmConnection() = default;

  virtual Outcome<TokenFacts> Authorize(const ClientSettings& client, const std::string& authorizationCode,
                                        const std::string& redirectUri, const std::string& language) = 0;
  virtual std::optional<CloudError> Revoke(const ClientSettings& client, const TokenFacts& token) = 0;
  virtual Outcome<TunnelFacts> CreateTunnel(const ClientSettings& client, const TokenFacts& token,
                                            const std::string& publicKey, const std::string& postureJson) = 0;
  virtual Outcome<std::vector<std::string>> GetTunnels(const ClientSettings& client, const TokenFacts& token) = 0;
  virtual std::optional<CloudError> DestroyTunnel(const ClientSettings& client, const TokenFacts& token) = 0;
  virtual Outcome<std::string> GetPolicies(const ClientSettings& client, const TokenFacts& token) = 0;
  virtual std::optional<CloudError> StartHealthCheck(const ClientSettings& client, const TokenFacts& token) = 0;
  virtual std::optional<CloudError> StopHealthCheck(const ClientSettings& client) = 0;
  virtual std::optional<CloudError> SendDevicePosture(const ClientSettings& client, const TokenFacts& token,
                                                      const std::string& postureJson) = 0;
  virtual Outcome<std::string> GetDisplayName(const std::string& serverAddress, const std::string& realmId) = 0;
  virtual Outcome<std::string> GetSettings(const std::string& serverAddress, const std::string& realmId) = 0;
  virtual Outcome<std::string> ValidateRealm(const ClientSettings& client, const std::string& stage,
                                             const std::string& cloudName) = 0;
};

// The connection the exports use.
RealmConnection& GetRealmConnection();

}  // namespace agent_client
