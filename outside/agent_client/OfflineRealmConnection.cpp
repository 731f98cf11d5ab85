// The connection used while the library has no network side: every cloud operation fails with
// ZR_ERROR_NETWORK.
#include "outside/agent_client/RealmConnection.h"

namespace agent_client {
namespace {

// Each call builds a fresh error carrying the network code and its message from MessageOfCode,
// "The realm server could not be reached".
CloudError Unreachable() {
  return ErrorOfCode(ZR_ERROR_NETWORK);
}

// Every override ignores its arguments and reports the same network error. The Outcome-returning
// overrides leave value empty, which is the case where callers read error.
class OfflineRealmConnection final : public RealmConnection {
 public:
  Outcome<TokenFacts> Authorize(const ClientSettings&, const std::string&, const std::string&,
                                const std::string&) override {
    return {std::nullopt, Unreachable()};
  }
  // A set optional error is the failure signal for operations that return no result.
  std::optional<CloudError> Revoke(const ClientSettings&, const TokenFacts&) override { return Unreachable(); }
  Outcome<TunnelFacts> CreateTunnel(const ClientSettings&, const TokenFacts&, const std::string&,
                                    const std::string&) override {
    return {std::nullopt, Unreachable()};
  }
  Outcome<std::vector<std::string>> GetTunnels(const ClientSettings&, const TokenFacts&) override {
    return {std::nullopt, Unreachable()};
  }
  std::optional<CloudError> DestroyTunnel(const ClientSettings&, const TokenFacts&) override { return Unreachable(); }
  Outcome<std::string> GetPolicies(const ClientSettings&, const TokenFacts&) override {
    return {std::nullopt, Unreachable()};
  }
  std::optional<CloudError> StartHealthCheck(const ClientSettings&, const TokenFacts&) override {
    return Unreachable();
  }
  std::optional<CloudError> StopHealthCheck(const ClientSettings&) override { return Unreachable(); }
  std::optional<CloudError> SendDevicePosture(const ClientSettings&, const TokenFacts&, const std::string&) override {
    return Unreachable();
  }
  Outcome<std::string> GetDisplayName(const std::string&, const std::string&) override {
    return {std::nullopt, Unreachable()};
  }
  Outcome<std::string> GetSettings(const std::string&, const std::string&) override {
    return {std::nullopt, Unreachable()};
  }
  Outcome<std::string> ValidateRealm(const ClientSettings&, const std::string&, const std::string&) override {
    return {std::nullopt, Unreachable()};
  }
};

}  // namespace

// A function-local static, built once on the first call with thread-safe initialization, so every
// caller shares this one stateless connection.
RealmConnection& GetRealmConnection() {
  static OfflineRealmConnection connection;
  return connection;
}

}  // namespace agent_client
