/*
 * Builds realm settings JSON from a base set of valid keys plus the changes of one case, and runs
 * ParseRealmSettings on it. The checks are that a full document is read field by field, that some
 * keys may be missing or have a non-string value, and how stage names map to numbers. The last
 * test checks that rejected documents leave the caller's record as it was.
 */
#include "service/RealmSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Change {
  const char* key;
  const char* value;  // raw JSON; nullptr drops the key
};

// A settings document: every key with a valid value, then the changes of one case.
std::string SettingsDoc(std::initializer_list<Change> changes) {
  // std::map keeps the keys sorted, so the same changes always give the same text.
  std::map<std::string, std::string> keys{
      {"displayName", R"("Demo realm")"},
      {"noticeLogoEnabled", "true"},
      {"noticeLogoImageUrl", R"("https://127.0.0.1/logo.png")"},
      {"noticeTextEnabled", "true"},
      {"noticeText", R"("Hello")"},
      {"profile", R"("standard")"},
      {"stage", R"("real")"},
      {"other", R"({"ignored":[1,2]})"},
  };
  for (const Change& change : changes) {
    // A value adds or replaces the key; nullptr erases it, and erasing a key not in the map is a
    // no-op.
    if (change.value) keys[change.key] = change.value;
    else keys.erase(change.key);
  }
  std::string doc = "{";
  // The size is 1 only while the text is just the opening brace, so the first pair gets no leading
  // comma.
  for (const auto& [key, value] : keys) doc += (doc.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
  return doc + "}";
}

}  // namespace

TEST(RealmSettings, ReadsAFullDocument) {
  RealmSettings settings;
  ASSERT_TRUE(ParseRealmSettings(SettingsDoc({}), settings));
  EXPECT_EQ(settings.displayName, L"Demo realm");
  EXPECT_TRUE(settings.noticeLogoEnabled);
  EXPECT_EQ(settings.noticeLogoImageUrl, L"https://127.0.0.1/logo.png");
  EXPECT_TRUE(settings.noticeTextEnabled);
  EXPECT_EQ(settings.noticeText, L"Hello");
  EXPECT_EQ(settings.profile, L"standard");
  // The stage text "real" is read as 2.
  EXPECT_EQ(settings.stage, 2);
}

// A missing or number displayName, noticeLogoImageUrl or noticeText reads as empty. In noticeText
// a lone \n becomes \r\n, an existing \r\n stays, and a lone \r is kept. Stage names match without
// regard to case: alpha is 0, beta 1 and real 2. In the stage cases the text column only checks
// that profile is still read.
TEST(RealmSettings, OptionalKeysAndStages) {
  struct Case {
    Change change;
    std::wstring RealmSettings::*text;
    const wchar_t* expectedText;
    int32_t expectedStage;
  };
  const Case cases[] = {
      {{"displayName", nullptr}, &RealmSettings::displayName, L"", 2},
      {{"noticeLogoImageUrl", nullptr}, &RealmSettings::noticeLogoImageUrl, L"", 2},
      {{"noticeLogoImageUrl", "5"}, &RealmSettings::noticeLogoImageUrl, L"", 2},
      {{"noticeText", "7"}, &RealmSettings::noticeText, L"", 2},
      {{"noticeText", nullptr}, &RealmSettings::noticeText, L"", 2},
      {{"noticeText", R"("one\ntwo")"}, &RealmSettings::noticeText, L"one\r\ntwo", 2},
      {{"noticeText", R"("one\r\ntwo")"}, &RealmSettings::noticeText, L"one\r\ntwo", 2},
      {{"noticeText", R"("\n\r\n\n")"}, &RealmSettings::noticeText, L"\r\n\r\n\r\n", 2},
      {{"noticeText", R"("a\rb")"}, &RealmSettings::noticeText, L"a\rb", 2},
      {{"stage", R"("alpha")"}, &RealmSettings::profile, L"standard", 0},
      {{"stage", R"("BETA")"}, &RealmSettings::profile, L"standard", 1},
      {{"stage", R"("Real")"}, &RealmSettings::profile, L"standard", 2},
  };
  for (const Case& c : cases) {
    const std::string doc = SettingsDoc({c.change});
    RealmSettings settings;
    ASSERT_TRUE(ParseRealmSettings(doc, settings)) << doc;
    EXPECT_EQ(settings.*c.text, c.expectedText) << doc;
    EXPECT_EQ(settings.stage, c.expectedStage) << doc;
  }
}

// Rejected cases include a missing or non-string profile, and a displayName that is a number,
// although a missing displayName is accepted. They also include a boolean that is missing or given
// as "true" or 1, a stage that is missing, unknown, empty or a number, text that is not JSON, and
// a valid object wrapped in an array. Each time the preset displayName and stage must survive.
TEST(RealmSettings, RejectedDocumentsLeaveTheRecordUnchanged) {
  const std::string rejected[] = {
      SettingsDoc({{"profile", nullptr}}),
      SettingsDoc({{"profile", "5"}}),
      SettingsDoc({{"displayName", "5"}}),
      SettingsDoc({{"noticeLogoEnabled", nullptr}}),
      SettingsDoc({{"noticeLogoEnabled", R"("true")"}}),
      SettingsDoc({{"noticeTextEnabled", nullptr}}),
      SettingsDoc({{"noticeTextEnabled", "1"}}),
      SettingsDoc({{"stage", nullptr}}),
      SettingsDoc({{"stage", R"("prod")"}}),
      SettingsDoc({{"stage", R"("")"}}),
      SettingsDoc({{"stage", "2"}}),
      "not json",
      "[" + SettingsDoc({}) + "]",
  };
  for (const std::string& doc : rejected) {
    RealmSettings settings;
    settings.displayName = L"kept";
    settings.stage = 1;
    EXPECT_FALSE(ParseRealmSettings(doc, settings)) << doc;
    EXPECT_EQ(settings.displayName, L"kept") << doc;
    EXPECT_EQ(settings.stage, 1) << doc;
  }
}
