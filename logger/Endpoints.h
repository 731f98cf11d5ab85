// The log collection service's base addresses per cloud and zone (scheme and host, no
// trailing slash), from which the log and settings URLs are built.
//
// Every base can be replaced for the process through an environment variable, so tests and
// staging installations point the library at another collector:
//   QUELTVODID_API_BASE_ALPHA, QUELTVODID_API_BASE_BETA, QUELTVODID_API_BASE_REAL,
//   QUELTVODID_API_BASE_GOV, QUELTVODID_SETTINGS_BASE_ALPHA, QUELTVODID_SETTINGS_BASE_BETA,
//   QUELTVODID_SETTINGS_BASE_REAL
// e.g. QUELTVODID_API_BASE_REAL=https://127.0.0.1:8443/test gives the log URL
// https://127.0.0.1:8443/test/v2/log.
#pragma once

#include <cstdint>
#include <string>

namespace plovra::logger {

struct Endpoints {
  std::string apiBase;
  std::string settingsBase;  // empty in the government cloud: no settings download
};

// environment: 0 public, 1 government (internal meaning); zone: 0 alpha, 1 beta, 2 real.
// Only valid pairs are asked for (the government cloud has the real zone only).
Endpoints EndpointsFor(uint32_t environment, uint32_t zone);

}  // namespace plovra::logger
