/*
 * Checks ParseEvent: the envelope's names mapped to codes through the service tables, the data
 * model each event type reads into the variant, policy_updated carrying nested envelopes,
 * rejection that leaves the target untouched, and the nesting bound. Codes follow EventTypeNames,
 * EventStateNames and InvalidActionNames, so session_expired is 7, down 2 and terminate 1.
 */
#include "service/EventData.h"

#include <gtest/gtest.h>

#include <string>

using namespace auth_client_bridge;

namespace {

// Every envelope built here has state down, action terminate and reason "r", so only type and data
// vary.
std::string Envelope(const std::string& type, const std::string& data) {
  return R"({"event_type":")" + type + R"(","state":"down","invalid_action":"terminate","reason":"r",)" +
         R"("data":)" + data + "}";
}

// EXPECT rather than ASSERT, so a failed parse reports the text and the test continues on a
// default Event.
Event MustParse(const std::string& text) {
  Event event;
  EXPECT_TRUE(ParseEvent(text, event)) << text;
  return event;
}

// Policy updates nested levels deep: each level is an envelope, its data and its policies object.
std::string PolicyUpdateChain(size_t levels) {
  // Each level opens three objects (envelope, data, policies) and the leaf envelope closes its
  // own, so levels * 3 closing braces balance the text: 2 levels add 6.
  std::string text;
  for (size_t i = 0; i < levels; ++i)
    text += R"({"event_type":"policy_updated","data":{"policies":{"user_os_type_changed":)";
  text += Envelope("user_os_type_changed", R"({"policy_uuid":"leaf"})");
  return text.append(levels * 3, '}');
}

}  // namespace

TEST(EventData, SessionEnvelopeWithEmptyData) {
  const Event event = MustParse(Envelope("session_expired", "{}"));
  EXPECT_EQ(event.eventType, 7u);
  EXPECT_EQ(event.sessionState, 2u);
  EXPECT_EQ(event.invalidAction, 1u);
  EXPECT_EQ(event.reason, L"r");
  const auto& data = std::get<SessionEventData>(event.data);
  EXPECT_EQ(data.userUuid, L"");
  EXPECT_FALSE(data.sessionUuid.has_value());
  EXPECT_FALSE(data.extraData.has_value());
}

TEST(EventData, EnvelopeDefaultsAndUnknownNames) {
  // A missing or unknown state or action is 0; the event stands.
  const Event event = MustParse(R"({"event_type":"user_blocked","state":"sideways","data":{}})");
  EXPECT_EQ(event.eventType, 11u);
  EXPECT_EQ(event.sessionState, 0u);
  EXPECT_EQ(event.invalidAction, 0u);
  EXPECT_EQ(event.reason, L"");
  // Types whose data is not read still need the data object and keep empty session data.
  for (const char* type : {"agent_token_expired", "agent_health_check_failed"}) {
    // These types still require a data object, but leave its members unread.
    const Event ignored = MustParse(Envelope(type, R"({"user_uuid":"not read"})"));
    EXPECT_EQ(std::get<SessionEventData>(ignored.data).userUuid, L"") << type;
  }
}

TEST(EventData, EachTypeReadsItsModel) {
  // user_deleted reads into SessionEventData, with session_uuid and extra_data filled when
  // present.
  const Event session = MustParse(Envelope(
      "user_deleted", R"({"user_uuid":"u1","session_uuid":"s1","extra_data":["a","b"]})"));
  const auto& sessionData = std::get<SessionEventData>(session.data);
  EXPECT_EQ(sessionData.userUuid, L"u1");
  EXPECT_EQ(sessionData.sessionUuid, L"s1");
  EXPECT_EQ(sessionData.extraData, (std::vector<std::wstring>{L"a", L"b"}));

  // An empty extra_data array is present and empty, not nullopt.
  const Event user = MustParse(Envelope("internet_block_changed", R"({"user_uuid":"u2","policy_uuid":"p2","extra_data":[]})"));
  const auto& userData = std::get<UserEventData>(user.data);
  EXPECT_EQ(userData.userUuid, L"u2");
  EXPECT_EQ(userData.policyUuid, L"p2");
  ASSERT_TRUE(userData.extraData.has_value());
  EXPECT_TRUE(userData.extraData->empty());

  const Event posture = MustParse(Envelope(
      "device_posture_result_reported", R"({"user_uuid":"u3","is_valid":true,"last_updated":"t","hash":"h"})"));
  const auto& postureData = std::get<DevicePostureResultEventData>(posture.data);
  EXPECT_EQ(postureData.userUuid, L"u3");
  EXPECT_TRUE(postureData.isValid);
  EXPECT_EQ(postureData.lastUpdated, L"t");
  EXPECT_EQ(postureData.hash, L"h");
  // A missing is_valid reads as false rather than failing the event.
  EXPECT_FALSE(std::get<DevicePostureResultEventData>(MustParse(Envelope("device_posture_result_reported", "{}")).data).isValid);

  const Event deleted = MustParse(Envelope("tunnel_deleted", R"({"session_uuid":"s4","client_public_key":"k"})"));
  const auto& deletedData = std::get<TunnelDeletedEventData>(deleted.data);
  EXPECT_EQ(deletedData.sessionUuid, L"s4");
  EXPECT_EQ(deletedData.clientPublicKey, L"k");
}

TEST(EventData, PolicyUpdateNestsEnvelopesInFixedOrder) {
  const std::string nestedPosture = Envelope("device_posture_changed", R"({"policy_uuid":"p-dp"})");
  const std::string nestedOs = Envelope("user_os_type_changed", R"({"policy_uuid":"p-os"})");
  const std::string nestedWithoutData = R"({"event_type":"internet_block_changed"})";
  // The text lists device_posture_changed first, yet the result puts user_os_type_changed (4)
  // before it (6); the entry without data, the non-object and the session_expired envelope are
  // dropped without failing the outer event.
  const Event event = MustParse(Envelope(
      "policy_updated", R"({"policy_uuid":"p","users":["u1","u2"],"policies":{"device_posture_changed":)" +
                            nestedPosture + R"(,"user_os_type_changed":)" + nestedOs +
                            R"(,"internet_block_changed":)" + nestedWithoutData +
                            R"(,"user_ip_allocation_invalid":"not an envelope","session_expired":)" +
                            Envelope("session_expired", "{}") + "}}"));
  const auto& data = std::get<PolicyUpdatedEventData>(event.data);
  EXPECT_EQ(data.policyUuid, L"p");
  EXPECT_EQ(data.users, (std::vector<std::wstring>{L"u1", L"u2"}));
  ASSERT_EQ(data.policies.size(), 2u);
  EXPECT_EQ(data.policies[0].eventType, 4u);
  EXPECT_EQ(std::get<UserEventData>(data.policies[0].data).policyUuid, L"p-os");
  EXPECT_EQ(data.policies[1].eventType, 6u);
  EXPECT_EQ(std::get<UserEventData>(data.policies[1].data).policyUuid, L"p-dp");

  // Without users or policies, both come out as empty vectors.
  const Event bareEvent = MustParse(Envelope("policy_updated", "{}"));
  const auto& bare = std::get<PolicyUpdatedEventData>(bareEvent.data);
  EXPECT_TRUE(bare.users.empty());
  EXPECT_TRUE(bare.policies.empty());
}

TEST(EventData, RejectedEventsLeaveTheTargetAlone) {
  // Type names match case-sensitively; "Unknown", event_health_check and a missing type (code 0)
  // are refused; data must be an object; every member of the wrong type fails, while an unknown
  // state string is accepted.
  const std::string rejected[] = {
      R"({"event_type":"session_expired","state":"down","reason":"r"})",  // no data
      Envelope("SESSION_EXPIRED", "{}"),
      Envelope("Unknown", "{}"),
      Envelope("event_health_check", "{}"),
      R"({"state":"up","data":{}})",  // no type: 0
      Envelope("session_expired", R"("text")"),
      Envelope("agent_token_expired", "[]"),
      Envelope("session_expired", R"({"extra_data":["a",1]})"),
      Envelope("session_expired", R"({"extra_data":"a"})"),
      Envelope("session_expired", R"({"user_uuid":5})"),
      Envelope("session_expired", R"({"session_uuid":null})"),
      Envelope("device_posture_result_reported", R"({"is_valid":"yes"})"),
      Envelope("device_posture_result_reported", R"({"session_uuid":1,"is_valid":true})"),
      Envelope("tunnel_deleted", R"({"client_public_key":[]})"),
      Envelope("user_os_type_changed", R"({"policy_uuid":{}})"),
      Envelope("policy_updated", R"({"users":["u",2]})"),
      Envelope("policy_updated", R"({"policies":[]})"),
      R"({"event_type":7,"data":{}})",
      R"({"event_type":"session_expired","reason":5,"data":{}})",
      R"({"event_type":"session_expired","state":1,"data":{}})",
      R"(["session_expired"])",
      "",
  };
  for (const std::string& text : rejected) {
    Event event;
    // Prefilled, so an unchanged reason shows that a rejected text writes nothing.
    event.reason = L"kept";
    EXPECT_FALSE(ParseEvent(text, event)) << text;
    EXPECT_EQ(event.reason, L"kept") << text;
  }
}

TEST(EventData, NestedPolicyUpdatesStopAtTheNestingBound) {
  // The reader recurses once per nested envelope: within the JSON layer's nesting bound every
  // level is kept; beyond it the text is refused whole instead of running the stack out.
  const Event deep = MustParse(PolicyUpdateChain(80));
  // Walks the 80 nested levels, each holding exactly one inner event, down to the leaf envelope.
  const Event* level = &deep;
  for (int i = 0; i < 80; ++i) {
    const auto& data = std::get<PolicyUpdatedEventData>(level->data);
    ASSERT_EQ(data.policies.size(), 1u) << i;
    level = &data.policies[0];
  }
  EXPECT_EQ(std::get<UserEventData>(level->data).policyUuid, L"leaf");

  // Asserted first: without the bound the deep chain would overflow the stack, and under Wine
  // that can end the process with exit code 0, which reads as a pass.
  Event event;
  // 90 levels lie past the bound; the 100000-level text shows the refusal comes before deep
  // recursion.
  ASSERT_FALSE(ParseEvent(PolicyUpdateChain(90), event));
  EXPECT_FALSE(ParseEvent(PolicyUpdateChain(100000), event));
}
