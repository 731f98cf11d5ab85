// The library's access clients, by their handle: the settings each was created with, the token
// after authorization, the tunnel flag and the event listener. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "outside/agent_client/RealmConnection.h"

namespace agent_client {

struct AccessClient {
  ClientSettings settings;
  std::optional<TokenFacts> token;
  bool tunnelCreated = false;
  bool healthCheckRunning = false;
  ZrEventListener listener = nullptr;
};

// The new client's handle (positive).
int32_t AddAccessClient(ClientSettings settings);
void RemoveAccessClient(int32_t handle);
// A copy of the client, or nothing for an unknown handle.
std::optional<AccessClient> FindAccessClient(int32_t handle);
// Applies `change` to the client; false for an unknown handle.
bool UpdateAccessClient(int32_t handle, const std::function<void(AccessClient&)>& change);

}  // namespace agent_client
