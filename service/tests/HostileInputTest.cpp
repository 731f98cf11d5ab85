// Every JSON reader of the service against the same hostile inputs: each must give its plain
// failure result (or read what is valid), never crash, hang or read out of bounds.
#include "service/AgentPolicy.h"
#include "service/EventData.h"
#include "service/RealmSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where a hostile value goes in a document that is valid otherwise: a string the reader keeps,
// a list of strings it keeps, a key it ignores, or the whole text.
enum class Slot { Text, List, Ignored, Whole };

struct Reader {
  const char* name;
  const char* document;  // @T, @L and @I mark the slots
  bool (*parse)(const std::string& text, std::wstring& keptText, size_t& keptListSize);
};

bool ReadRealm(const std::string& text, std::wstring& keptText, size_t& keptListSize) {
  RealmSettings settings;
  if (!ParseRealmSettings(text, settings)) return false;
  keptText = settings.displayName;
  keptListSize = 0;  // realm settings hold no list; @L is an ignored key there
  return true;
}

bool ReadEvent(const std::string& text, std::wstring& keptText, size_t& keptListSize) {
  auth_client_bridge::Event event;
  if (!auth_client_bridge::ParseEvent(text, event)) return false;
  const auto& data = std::get<auth_client_bridge::SessionEventData>(event.data);
  keptText = data.userUuid;
  keptListSize = data.extraData ? data.extraData->size() : 0;
  return true;
}

bool ReadPolicy(const std::string& text, std::wstring& keptText, size_t& keptListSize) {
  AgentPolicy policy;
  if (!ParsePolicyJson(text, policy)) return false;
  keptText = policy.hash;
  keptListSize = policy.dnsServers.size();
  return true;
}

const Reader kReaders[] = {
    {"realm settings",
     R"({"noticeLogoEnabled":true,"noticeTextEnabled":false,"profile":"p","stage":"beta","displayName":@T,"list":@L,"other":@I})",
     ReadRealm},
    {"event", R"({"event_type":"session_expired","data":{"user_uuid":@T,"extra_data":@L},"other":@I})", ReadEvent},
    {"policy", R"({"agent_policy":{"hash":@T,"dns_list":@L,"other":@I}})", ReadPolicy},
};

std::string Fill(std::string document, const char* mark, const std::string& value) {
  return document.replace(document.find(mark), 2, value);
}

std::string DocumentWith(const Reader& reader, Slot slot, const std::string& value) {
  if (slot == Slot::Whole) return value;
  std::string document = reader.document;
  document = Fill(document, "@T", slot == Slot::Text ? value : R"("t")");
  document = Fill(document, "@L", slot == Slot::List ? value : "[]");
  return Fill(document, "@I", slot == Slot::Ignored ? value : "0");
}

std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string StringArray(size_t count) {
  std::string array = "[";
  for (size_t i = 0; i < count; ++i) array += i ? ",\"s\"" : "\"s\"";
  return array + "]";
}

struct Case {
  const char* name;
  Slot slot;
  std::string value;
  bool accepted;
  std::wstring keptText = L"t";  // checked when accepted with slot Text
  size_t keptListSize = 0;       // checked when accepted with slot List (not for realm settings)
};

}  // namespace

TEST(HostileInput, EveryReaderFailsPlainlyOrReadsWhatIsValid) {
  const size_t kLongText = 4 * 1024 * 1024;
  const Case cases[] = {
      {"empty text", Slot::Whole, "", false},
      {"blank text", Slot::Whole, " \r\n\t", false},
      {"not JSON", Slot::Whole, "<xml/>", false},
      {"JSON null", Slot::Whole, "null", false},
      {"JSON string", Slot::Whole, R"("{}")", false},
      {"truncated object", Slot::Whole, R"({"a":)", false},
      {"unterminated string", Slot::Text, R"("abc)", false},
      {"trailing text", Slot::Ignored, "0} {", false},
      {"invalid UTF-8 between tokens", Slot::Ignored, "\xC3\x28", false},
      {"invalid UTF-8 inside a string", Slot::Text, "\"a\xFF\xC3z\"", true, L"a\uFFFD\uFFFDz"},
      {"lone high surrogate escape", Slot::Text, R"("\ud800")", false},
      {"lone low surrogate escape", Slot::Ignored, R"("\udc00x")", true},
      // Over the bound before far over it: without the bound the assertion stops the test before
      // a stack overflow, which under Wine can end the process with exit code 0 (a false pass).
      {"nesting over the bound", Slot::Ignored, Nested(300), false},
      {"nesting within the bound", Slot::Ignored, Nested(200), true},
      {"deeply nested arrays", Slot::Ignored, Nested(100000), false},
      {"very long string", Slot::Text, "\"" + std::string(kLongText, 'x') + "\"", true, std::wstring(kLongText, L'x')},
      {"huge array", Slot::List, StringArray(200000), true, L"t", 200000},
      {"number out of range", Slot::Ignored, "1e400", false},
      {"negative number out of range", Slot::Ignored, "-1e400", false},
      {"integer beyond 64 bits", Slot::Ignored, "123456789012345678901234567890", true},
      {"NaN", Slot::Ignored, "NaN", false},
      {"duplicate keys", Slot::Ignored, R"({"k":1,"k":2})", false},
      {"duplicate keys in a list", Slot::List, R"([{"k":"a","k":"b"}])", false},
  };
  for (const Reader& reader : kReaders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
      const std::string document = DocumentWith(reader, c.slot, c.value);
      std::wstring keptText;
      size_t keptListSize = 0;
      ASSERT_EQ(reader.parse(document, keptText, keptListSize), c.accepted);
      if (!c.accepted) continue;
      if (c.slot == Slot::Text) {
        EXPECT_EQ(keptText, c.keptText);
      }
      if (c.slot == Slot::List && reader.parse != ReadRealm) {
        EXPECT_EQ(keptListSize, c.keptListSize);
      }
    }
  }
}
