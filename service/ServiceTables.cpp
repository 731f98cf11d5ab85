/*
 * Each vocabulary lives in a function-local static map, built once on first call, so the returned
 * references stay valid for the program's life. The Get*Name helpers and CodeOfName only read
 * these maps, translating a code to its name or a name back to its code.
 */
#include "service/ServiceTables.h"

namespace {

std::string NameOrDefault(const CodeNameTable& table, int32_t code) {
  const auto found = table.find(code);
  // The fallback is table.at(0), so any table passed here must hold code 0; each one shown does,
  // e.g. GetEventTypeName(99) gives "Unknown".
  return found != table.end() ? found->second : table.at(0);
}

}  // namespace

const CodeNameTable& LanguageNames() {
  // Code 0 is English here, so CodeOfName on a name it does not find, such as "fr", gives the
  // English code.
  static const CodeNameTable table{{ZARN_LANG_EN, "en"}, {ZARN_LANG_KO, "ko"}, {ZARN_LANG_JA, "ja"}};
  return table;
}

const CodeNameTable& EventTypeNames() {
  // Codes 0 to 22 match ZarnEventType value for value, so the enum's numeric value finds its name
  // here.
  static const CodeNameTable table{
      {0, "Unknown"},
      {1, "policy_updated"},
      {2, "user_ip_allocation_invalid"},
      {3, "user_allowed_subnet_changed"},
      {4, "user_os_type_changed"},
      {5, "internet_block_changed"},
      {6, "device_posture_changed"},
      {7, "session_expired"},
      {8, "session_revoked"},
      {9, "event_health_check"},
      {10, "device_posture_result_reported"},
      {11, "user_blocked"},
      {12, "user_daily_expired"},
      {13, "user_validity_expired"},
      {14, "user_allowed_ip_changed"},
      {15, "user_allowed_mac_changed"},
      {16, "user_deleted"},
      {17, "user_login_failed_limit"},
      {18, "user_password_expired"},
      {19, "websocket_disconnected"},
      {20, "tunnel_deleted"},
      {21, "agent_health_check_failed"},
      {22, "agent_token_expired"},
  };
  return table;
}

const CodeNameTable& EventStateNames() {
  static const CodeNameTable table{{0, "unknown"}, {1, "up"}, {2, "down"}};
  return table;
}

const CodeNameTable& InvalidActionNames() {
  static const CodeNameTable table{{0, "unknown"}, {1, "terminate"}, {2, "reauthenticate"}, {3, "ignore"}};
  return table;
}

// Wide strings, and no Get helper goes through NameOrDefault for this map, so no code-0 fallback
// applies to it.
const std::map<int32_t, std::wstring>& AgentResultMessages() {
  static const std::map<int32_t, std::wstring> table{
      {0, L"Out of memory"},
      {1, L"Invalid parameter"},
      {2, L"Inner response parsing error"},
      {3, L"Already exist"},
      {4, L"Already connected"},
      {5, L"Not exist"},
      {6, L"Unauthorized"},
      {7, L"Already authorized"},
  };
  return table;
}

std::string GetEventTypeName(int32_t code) { return NameOrDefault(EventTypeNames(), code); }
std::string GetEventStateName(int32_t code) { return NameOrDefault(EventStateNames(), code); }
std::string GetInvalidActionName(int32_t code) { return NameOrDefault(InvalidActionNames(), code); }

// Walks codes in ascending order and returns the first exact byte match; "Unknown" and an
// unmatched name both give 0.
int32_t CodeOfName(const CodeNameTable& table, std::string_view name) {
  for (const auto& [code, entry] : table) {
    if (entry == name) return code;
  }
  return 0;
}
