// The agent service's read-only vocabularies: the languages handed to the agent-client library,
// server event types, event states, invalid actions and the library's result messages. Each is
// an ordered map from a code to its name, built on first use and only read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using CodeNameTable = std::map<int32_t, std::string>;  // names in UTF-8

enum ZARN_LANG_CODE : int32_t { ZARN_LANG_EN = 0, ZARN_LANG_KO = 1, ZARN_LANG_JA = 2 };

enum class ZarnEventType : uint32_t {
  Unknown = 0,
  PolicyUpdated = 1,
  UserIpAllocationInvalid = 2,
  UserAllowedSubnetChanged = 3,
  UserOsTypeChanged = 4,
  InternetBlockChanged = 5,
  DevicePostureChanged = 6,
  SessionExpired = 7,
  SessionRevoked = 8,
  EventHealthCheck = 9,
  DevicePostureResultReported = 10,
  UserBlocked = 11,
  UserDailyExpired = 12,
  UserValidityExpired = 13,
  UserAllowedIpChanged = 14,
  UserAllowedMacChanged = 15,
  UserDeleted = 16,
  UserLoginFailedLimit = 17,
  UserPasswordExpired = 18,
  WebsocketDisconnected = 19,
  TunnelDeleted = 20,
  AgentHealthCheckFailed = 21,
  AgentTokenExpired = 22,
};

const CodeNameTable& LanguageNames();
const CodeNameTable& EventTypeNames();
const CodeNameTable& EventStateNames();
const CodeNameTable& InvalidActionNames();
const std::map<int32_t, std::wstring>& AgentResultMessages();

// The name of a code; a code not in the table gives the name of code 0.
std::string GetEventTypeName(int32_t code);
std::string GetEventStateName(int32_t code);
std::string GetInvalidActionName(int32_t code);

// The code of a name, comparing UTF-8 bytes exactly in code order; 0 when nothing matches.
int32_t CodeOfName(const CodeNameTable& table, std::string_view name);
