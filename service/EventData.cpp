/*
 * Turns event JSON into Event values. ParseEvent maps the envelope's name strings to codes through
 * the tables. It then stringifies the data object and hands it to the reader that ParseDataOf
 * picks by event type. Every reader parses into a local and assigns to the caller only on success,
 * so a false return leaves its output unchanged. A policy update holds further envelopes under
 * policies, and each one is parsed by a recursive ParseEvent call.
 */
#include "service/EventData.h"

#include "core/VtString.h"
#include "service/JsonReading.h"
#include "service/ServiceTables.h"

using orlith::json::JsonArray;
using orlith::json::JsonObject;

namespace auth_client_bridge {

namespace {

// The nested envelopes of a policy update, looked at in this order; other keys are ignored.
const wchar_t* const kPolicyEventNames[] = {
    L"user_ip_allocation_invalid", L"user_allowed_subnet_changed", L"user_os_type_changed",
    L"internet_block_changed",     L"device_posture_changed",
};

uint32_t CodeUnder(const JsonObject& object, std::wstring_view key, const CodeNameTable& table) {
  // The name is converted to UTF-8 because CodeOfName takes narrow text. L"" is passed as the
  // fallback for a missing key.
  return static_cast<uint32_t>(CodeOfName(table, vt::ToUtf8(object.GetNamedString(key, L""))));
}

bool ReadOptionalStringList(const JsonObject& object, std::wstring_view key,
                            std::optional<std::vector<std::wstring>>& list) {
  if (!object.HasKey(key)) return true;
  // Emplaced before reading, so a present but empty array gives an engaged empty vector, while an
  // absent key leaves nullopt. A bad list fails the caller's whole parse.
  list.emplace();
  return ReadJsonStringList(object.GetNamedArray(key), *list);
}

bool ReadSessionFields(const JsonObject& object, SessionEventData& data) {
  data.userUuid = object.GetNamedString(L"user_uuid", L"");
  // session_uuid stays nullopt when the key is absent.
  if (object.HasKey(L"session_uuid")) data.sessionUuid = object.GetNamedString(L"session_uuid");
  return ReadOptionalStringList(object, L"extra_data", data.extraData);
}

// Parses the data text with the model's reader; on success the model becomes the event's data.
template <class Model>
bool ParseModel(const std::wstring& text, bool (*parse)(std::wstring_view, Model&), EventData& data) {
  Model model;
  if (!parse(text, model)) return false;
  // Assigning the model selects that alternative of the variant. On failure, data keeps its
  // previous alternative and value.
  data = std::move(model);
  return true;
}

bool ParseDataOf(uint32_t eventType, const std::wstring& text, EventData& data) {
  switch (static_cast<ZarnEventType>(eventType)) {
    case ZarnEventType::PolicyUpdated:
      return ParseModel(text, ParsePolicyUpdatedEventData, data);
    case ZarnEventType::UserIpAllocationInvalid:
    case ZarnEventType::UserAllowedSubnetChanged:
    case ZarnEventType::UserOsTypeChanged:
    case ZarnEventType::InternetBlockChanged:
    case ZarnEventType::DevicePostureChanged:
      // These five types are read as UserEventData: user_uuid, policy_uuid and an optional
      // extra_data.
      return ParseModel(text, ParseUserEventData, data);
    case ZarnEventType::SessionExpired:
    case ZarnEventType::SessionRevoked:
    case ZarnEventType::UserBlocked:
    case ZarnEventType::UserDailyExpired:
    case ZarnEventType::UserValidityExpired:
    case ZarnEventType::UserAllowedIpChanged:
    case ZarnEventType::UserAllowedMacChanged:
    case ZarnEventType::UserDeleted:
    case ZarnEventType::UserLoginFailedLimit:
    case ZarnEventType::UserPasswordExpired:
    case ZarnEventType::WebsocketDisconnected:
      // These events carry only user_uuid, an optional session_uuid and an optional extra_data.
      return ParseModel(text, ParseSessionEventData, data);
    case ZarnEventType::DevicePostureResultReported:
      return ParseModel(text, ParseDevicePostureResultEventData, data);
    case ZarnEventType::TunnelDeleted:
      return ParseModel(text, ParseTunnelDeletedEventData, data);
    case ZarnEventType::AgentHealthCheckFailed:
    case ZarnEventType::AgentTokenExpired:
      return true;  // data present but not read: the event keeps an empty SessionEventData
    default:
      return false;  // Unknown, event_health_check and codes beyond the table
  }
}

}  // namespace

// Converts the UTF-8 text to UTF-16 and delegates to the wide overload.
bool ParseEvent(std::string_view utf8Text, Event& event) { return ParseEvent(vt::FromUtf8(utf8Text), event); }

bool ParseEvent(std::wstring_view text, Event& event) {
  Event parsed;
  const bool ok = ReadJsonObjectText(text, [&](const JsonObject& object) {
    // The envelope codes are read first because eventType chooses the data reader below.
    parsed.eventType = CodeUnder(object, L"event_type", EventTypeNames());
    parsed.sessionState = CodeUnder(object, L"state", EventStateNames());
    parsed.invalidAction = CodeUnder(object, L"invalid_action", InvalidActionNames());
    parsed.reason = object.GetNamedString(L"reason", L"");
    // The data must be an object for every event type, also for those whose data is not read.
    return ParseDataOf(parsed.eventType, object.GetNamedObject(L"data").Stringify(), parsed.data);
  });
  if (ok) event = std::move(parsed);
  return ok;
}

bool ParseSessionEventData(std::wstring_view text, SessionEventData& data) {
  SessionEventData parsed;
  if (!ReadJsonObjectText(text, [&](const JsonObject& object) { return ReadSessionFields(object, parsed); }))
    return false;
  data = std::move(parsed);
  return true;
}

bool ParseUserEventData(std::wstring_view text, UserEventData& data) {
  UserEventData parsed;
  const bool ok = ReadJsonObjectText(text, [&](const JsonObject& object) {
    parsed.userUuid = object.GetNamedString(L"user_uuid", L"");
    parsed.policyUuid = object.GetNamedString(L"policy_uuid", L"");
    return ReadOptionalStringList(object, L"extra_data", parsed.extraData);
  });
  if (ok) data = std::move(parsed);
  return ok;
}

bool ParseDevicePostureResultEventData(std::wstring_view text, DevicePostureResultEventData& data) {
  DevicePostureResultEventData parsed;
  // The text is parsed twice. ParseSessionEventData reads the base fields, then the second parse
  // reads is_valid, last_updated and hash. A missing is_valid reads as the false passed in.
  if (!ParseSessionEventData(text, parsed)) return false;
  const bool ok = ReadJsonObjectText(text, [&](const JsonObject& object) {
    parsed.isValid = object.GetNamedBoolean(L"is_valid", false);
    parsed.lastUpdated = object.GetNamedString(L"last_updated", L"");
    parsed.hash = object.GetNamedString(L"hash", L"");
    return true;
  });
  if (ok) data = std::move(parsed);
  return ok;
}

bool ParseTunnelDeletedEventData(std::wstring_view text, TunnelDeletedEventData& data) {
  TunnelDeletedEventData parsed;
  // As with posture results, the session fields come from a first parse and client_public_key from
  // a second one.
  if (!ParseSessionEventData(text, parsed)) return false;
  const bool ok = ReadJsonObjectText(text, [&](const JsonObject& object) {
    parsed.clientPublicKey = object.GetNamedString(L"client_public_key", L"");
    return true;
  });
  if (ok) data = std::move(parsed);
  return ok;
}

bool ParsePolicyUpdatedEventData(std::wstring_view text, PolicyUpdatedEventData& data) {
  PolicyUpdatedEventData parsed;
  const bool ok = ReadJsonObjectText(text, [&](const JsonObject& object) {
    parsed.policyUuid = object.GetNamedString(L"policy_uuid", L"");
    // users may be absent, but when present it must be a readable string list, or the whole update
    // fails.
    if (object.HasKey(L"users") && !ReadJsonStringList(object.GetNamedArray(L"users"), parsed.users))
      return false;
    // Without policies, the update is accepted with an empty policies list.
    if (!object.HasKey(L"policies")) return true;
    const JsonObject policies = object.GetNamedObject(L"policies");
    // Each nested value is stringified and reparsed as a full envelope, so it needs its own data
    // object. Results land in policies in kPolicyEventNames order, whatever order the JSON lists
    // them in.
    for (const wchar_t* name : kPolicyEventNames) {
      if (!policies.HasKey(name)) continue;
      Event nested;
      // A nested envelope that does not parse is skipped; the update itself stands.
      if (ParseEvent(policies.Lookup(name).Stringify(), nested)) parsed.policies.push_back(std::move(nested));
    }
    return true;
  });
  if (ok) data = std::move(parsed);
  return ok;
}

}  // namespace auth_client_bridge
