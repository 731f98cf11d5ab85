/*
 * Keeps a process-wide set of live record pointers behind one mutex. Unregistering a pointer that
 * is not in the set fails and counts as a bad release, and both counters are read under that same
 * lock.
 */
#include "outside/agent_client/LiveRecords.h"

#include <mutex>
#include <unordered_set>

namespace agent_client {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Built on first use, so callers from other static initializers still find it constructed.
std::unordered_set<const void*>& Live() {
  static std::unordered_set<const void*> live;
  return live;
}

uint64_t g_badReleases = 0;

}  // namespace

void RegisterRecord(const void* record) {
  std::lock_guard guard(Lock());
  Live().insert(record);
}

bool UnregisterRecord(const void* record) {
  std::lock_guard guard(Lock());
  if (Live().erase(record) == 1) return true;
  ++g_badReleases;
  return false;
}

uint64_t LiveRecordCount() {
  std::lock_guard guard(Lock());
  return Live().size();
}

uint64_t BadReleaseCount() {
  std::lock_guard guard(Lock());
  return g_badReleases;
}

}  // namespace agent_client
