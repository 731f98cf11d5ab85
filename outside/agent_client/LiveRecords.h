// Book-keeping of the records the library hands out: each allocation is registered, each release
// must find its pointer live, so leaks and double releases show in the counters.
#pragma once

#include <cstdint>

namespace agent_client {

void RegisterRecord(const void* record);
// False when the pointer is not a live record (it is then counted as a bad release).
bool UnregisterRecord(const void* record);
uint64_t LiveRecordCount();
uint64_t BadReleaseCount();

}  // namespace agent_client
