/*
 * Checks the service's code-to-name tables. A code outside a table gets the name of code zero:
 * "Unknown" for event types and "unknown" for event states and invalid actions. The tables must
 * have their expected sizes and sample entries. CodeOfName must match a name exactly, including
 * case and spaces, and give 0 when nothing matches.
 */
#include "service/ServiceTables.h"

#include <gtest/gtest.h>

// 23 is one past the last event type and -1 is negative; both fall back to the name of code 0.
TEST(ServiceTables, NamesOfCodesFallBackToCodeZero) {
  struct Case { std::string (*lookup)(int32_t); int32_t code; const char* name; };
  const Case cases[] = {
      {GetEventTypeName, 1, "policy_updated"},          {GetEventTypeName, 16, "user_deleted"},
      {GetEventTypeName, 17, "user_login_failed_limit"}, {GetEventTypeName, 22, "agent_token_expired"},
      {GetEventTypeName, 23, "Unknown"},                 {GetEventTypeName, -1, "Unknown"},
      {GetEventStateName, 2, "down"},                    {GetEventStateName, 3, "unknown"},
      {GetInvalidActionName, 2, "reauthenticate"},       {GetInvalidActionName, 4, "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lookup(c.code), c.name) << c.code;
}

TEST(ServiceTables, TablesHoldEveryCode) {
  EXPECT_EQ(EventTypeNames().size(), 23u);
  EXPECT_EQ(EventStateNames().size(), 3u);
  EXPECT_EQ(InvalidActionNames().size(), 4u);
  EXPECT_EQ(LanguageNames().at(ZARN_LANG_KO), "ko");
  EXPECT_EQ(LanguageNames().at(ZARN_LANG_JA), "ja");
  EXPECT_EQ(AgentResultMessages().at(2), L"Inner response parsing error");
  EXPECT_EQ(AgentResultMessages().at(7), L"Already authorized");
  EXPECT_EQ(AgentResultMessages().size(), 8u);
}

// Code 0 is both the code of "Unknown" and the answer for any name that does not match exactly.
TEST(ServiceTables, NamesMatchExactlyOrGiveZero) {
  struct Case { const char* name; int32_t code; };
  const Case cases[] = {
      {"tunnel_deleted", 20}, {"session_expired", 7}, {"Unknown", 0},
      {"SESSION_EXPIRED", 0}, {"session_expired ", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfName(EventTypeNames(), c.name), c.code) << c.name;
  EXPECT_EQ(CodeOfName(InvalidActionNames(), "terminate"), 1);
}
