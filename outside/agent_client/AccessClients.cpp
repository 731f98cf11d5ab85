/*
 * Keeps every access client in one process-wide map guarded by a single mutex, keyed by handles
 * counted up from 1. Find hands out copies, while Update edits the stored client in place under
 * the lock.
 */
#include "outside/agent_client/AccessClients.h"

#include <map>
#include <mutex>

namespace agent_client {
namespace {

std::mutex g_lock;
std::map<int32_t, AccessClient> g_clients;
int32_t g_lastHandle = 0;

}  // namespace

int32_t AddAccessClient(ClientSettings settings) {
  std::lock_guard lock(g_lock);
  const int32_t handle = ++g_lastHandle;
  g_clients[handle].settings = std::move(settings);
  return handle;
}

void RemoveAccessClient(int32_t handle) {
  std::lock_guard lock(g_lock);
  g_clients.erase(handle);
}

std::optional<AccessClient> FindAccessClient(int32_t handle) {
  std::lock_guard lock(g_lock);
  const auto it = g_clients.find(handle);
  if (it == g_clients.end()) return std::nullopt;
  return it->second;
}

bool UpdateAccessClient(int32_t handle, const std::function<void(AccessClient&)>& change) {
  std::lock_guard lock(g_lock);
  const auto it = g_clients.find(handle);
  if (it == g_clients.end()) return false;
  // change runs with the lock held, so it must not call these functions itself.
  change(it->second);
  return true;
}

}  // namespace agent_client
