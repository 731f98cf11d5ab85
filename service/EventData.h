// Server events as the agent-client library delivers them (JSON text) and as the service keeps
// them: an envelope (type, invalid action, session state, reason) and a data model chosen by the
// event type. Plain values, copied whole from thread to thread. Reading only; there is no writer.
//
//   auth_client_bridge::Event event;
//   if (!auth_client_bridge::ParseEvent(text, event)) return;  // dropped, nothing logged
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace auth_client_bridge {

struct Event;

struct SessionEventData {
  std::wstring userUuid;
  std::optional<std::wstring> sessionUuid;
  std::optional<std::vector<std::wstring>> extraData;  // absent differs from empty
};

struct PolicyUpdatedEventData {
  std::wstring policyUuid;
  std::vector<std::wstring> users;
  std::vector<Event> policies;  // nested envelopes
};

struct UserEventData {
  std::wstring userUuid;
  std::wstring policyUuid;
  std::optional<std::vector<std::wstring>> extraData;
};

struct DevicePostureResultEventData : SessionEventData {
  bool isValid = false;
  std::wstring lastUpdated;
  std::wstring hash;
};

struct TunnelDeletedEventData : SessionEventData {
  std::wstring clientPublicKey;
};

using EventData = std::variant<SessionEventData, PolicyUpdatedEventData, UserEventData,
                               DevicePostureResultEventData, TunnelDeletedEventData>;

struct Event {
  uint32_t eventType = 0;      // EventTypeNames()
  uint32_t invalidAction = 0;  // InvalidActionNames()
  uint32_t sessionState = 0;   // EventStateNames()
  std::wstring reason;
  EventData data;
};

// True when the text is a complete, usable event; event is then replaced, else left as it was.
bool ParseEvent(std::string_view utf8Text, Event& event);
bool ParseEvent(std::wstring_view text, Event& event);

// One reader per data model, each given the data object's JSON text.
bool ParseSessionEventData(std::wstring_view text, SessionEventData& data);
bool ParseUserEventData(std::wstring_view text, UserEventData& data);
bool ParseDevicePostureResultEventData(std::wstring_view text, DevicePostureResultEventData& data);
bool ParseTunnelDeletedEventData(std::wstring_view text, TunnelDeletedEventData& data);
bool ParsePolicyUpdatedEventData(std::wstring_view text, PolicyUpdatedEventData& data);

}  // namespace auth_client_bridge
