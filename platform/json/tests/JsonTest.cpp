/*
 * Exercises the JSON layer through its public API with GoogleTest: type reporting and typed reads,
 * the errors for wrong types, missing keys and bad indexes, the strict parser's rejections and
 * depth bound, compact output with a parse round trip, and UTF-8 conversion that replaces invalid
 * input.
 */
#include "platform/json/Json.h"
#include "core/VtString.h"

#include <gtest/gtest.h>

#include <string>

using namespace orlith::json;

TEST(Json, ValueTypesAndTypedGetters) {
  const JsonObject object = JsonObject::Parse(
      LR"({"n":null,"b":true,"i":-7,"d":2.5,"s":"\u00e9t\u00e9","a":[1,"x"],"o":{"k":"v"}})");
  struct Case { const wchar_t* key; JsonValueType type; };
  const Case cases[] = {{L"n", JsonValueType::Null},   {L"b", JsonValueType::Boolean},
                        {L"i", JsonValueType::Number}, {L"d", JsonValueType::Number},
                        {L"s", JsonValueType::String}, {L"a", JsonValueType::Array},
                        {L"o", JsonValueType::Object}};
  // Streaming the key makes a failure name the member that was misreported; both -7 and 2.5 must
  // report Number.
  for (const Case& c : cases) EXPECT_EQ(object.Lookup(c.key).ValueType(), c.type) << c.key;

  EXPECT_TRUE(object.GetNamedBoolean(L"b"));
  EXPECT_EQ(object.GetNamedNumber(L"i"), -7.0);
  EXPECT_EQ(object.GetNamedNumber(L"d"), 2.5);
  EXPECT_EQ(object.GetNamedString(L"s"), L"\u00e9t\u00e9");
  EXPECT_EQ(object.GetNamedArray(L"a").Size(), 2u);
  EXPECT_EQ(object.GetNamedArray(L"a").GetStringAt(1), L"x");
  EXPECT_EQ(object.GetNamedObject(L"o").GetNamedString(L"k"), L"v");
}

TEST(Json, WrongTypeMissingKeyAndBadIndexThrow) {
  const JsonObject object = JsonObject::Parse(LR"({"s":"text","n":1,"a":[1]})");
  EXPECT_THROW(object.GetNamedNumber(L"s"), JsonError);
  EXPECT_THROW(object.GetNamedString(L"n"), JsonError);
  EXPECT_THROW(object.GetNamedObject(L"a"), JsonError);
  EXPECT_THROW(object.GetNamedString(L"missing"), JsonError);
  EXPECT_THROW(object.GetNamedArray(L"a").GetAt(1), JsonError);
  // Element 0 holds the number 1, so reading it as a string throws even though the index is valid.
  EXPECT_THROW(object.GetNamedArray(L"a").GetStringAt(0), JsonError);
  // A default stands in for a missing key only, never for a value of another type.
  EXPECT_EQ(object.GetNamedString(L"missing", L"dflt"), L"dflt");
  EXPECT_FALSE(object.GetNamedBoolean(L"missing", false));
  // A present key of the wrong type throws even when a default is given.
  EXPECT_THROW(object.GetNamedString(L"n", L"dflt"), JsonError);
}

// Each entry must fail both ways: TryParse returns false and Parse throws.
TEST(Json, ParseRejectsWhatIsNotOneStrictJsonValue) {
  const wchar_t* invalid[] = {
      L"",           L"{",          L"{} {}",       L"{\"a\":1,}",   L"[1,]",
      L"{'a':1}",    L"// c\n{}",   L"{\"a\":NaN}", L"{\"a\":1e400}", L"{\"a\":1,\"a\":2}",
      L"\"\\ud800\"",
  };
  for (const wchar_t* text : invalid) {
    JsonValue value;
    EXPECT_FALSE(JsonValue::TryParse(text, value)) << text;
    EXPECT_THROW(JsonValue::Parse(text), JsonError) << text;
  }
  JsonObject object;
  EXPECT_FALSE(JsonObject::TryParse(L"[1]", object));
  EXPECT_THROW(JsonObject::Parse(L"[1]"), JsonError);
  JsonArray array;
  EXPECT_FALSE(JsonArray::TryParse(L"{}", array));
  // White space around a single value is accepted; only other trailing text is refused.
  EXPECT_EQ(JsonValue::Parse(L" 5 ").GetNumber(), 5.0);
}

// Depth 200 lies under kMaxDepth (256) and 300 above it; 100000 checks that very deep text is
// refused instead of exhausting the stack.
TEST(Json, NestingIsBounded) {
  auto nested = [](size_t depth) { return std::wstring(depth, L'[') + std::wstring(depth, L']'); };
  JsonValue value;
  EXPECT_TRUE(JsonValue::TryParse(nested(200), value));
  // Stop here without the bound: the deep case would overflow the stack, and under Wine that
  // can end the process with exit code 0, which reads as a pass.
  ASSERT_FALSE(JsonValue::TryParse(nested(300), value));
  EXPECT_FALSE(JsonValue::TryParse(nested(100000), value));
}

TEST(Json, BuildsAndStringifiesCompactly) {
  JsonArray list;
  list.Append(JsonValue::CreateStringValue(L"a\"b\\c\n\u00e9"));
  list.Append(JsonValue::CreateNumberValue(3));
  list.Append(JsonValue::CreateNumberValue(-0.5));
  list.Append(JsonValue::CreateBooleanValue(false));
  list.Append(JsonValue::CreateNullValue());
  JsonObject inner;
  inner.Insert(L"k", JsonValue::CreateStringValue(L"v"));
  JsonObject object;
  object.Insert(L"list", list);
  object.Insert(L"inner", inner);
  object.SetNamedValue(L"inner", inner);  // replaces, no second key
  // Keys come out in sorted order ("inner" before "list") though they were inserted the other way
  // round; 3 prints without a fraction, and the accented letter is written raw, not escaped.
  EXPECT_EQ(object.Stringify(),
            L"{\"inner\":{\"k\":\"v\"},\"list\":[\"a\\\"b\\\\c\\n\u00e9\",3,-0.5,false,null]}");
  // Parsing the output and writing it again must give identical text.
  EXPECT_EQ(JsonObject::Parse(object.Stringify()).Stringify(), object.Stringify());
  // Infinity is refused at creation.
  EXPECT_THROW(JsonValue::CreateNumberValue(1.0 / 0.0), JsonError);
}

TEST(Json, Utf8ConversionReplacesWhatIsNotUtf8) {
  EXPECT_EQ(vt::FromUtf8("\x61\xC3\xA9\xF0\x9F\x98\x80"), L"a\u00e9\U0001F600");
  // A byte that is not UTF-8, or a sequence cut short, becomes one U+FFFD and the text around it
  // survives.
  EXPECT_EQ(vt::FromUtf8("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(vt::FromUtf8("\xC3"), L"\uFFFD");
  EXPECT_EQ(vt::ToUtf8(L"a\u00e9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // A lone high surrogate is written as the encoded replacement character.
  EXPECT_EQ(vt::ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  // An escaped lone low surrogate is read as replacement characters, never as a surrogate.
  const std::wstring text = JsonValue::Parse(LR"("\udc00x")").GetString();
  EXPECT_EQ(text.back(), L'x');
  for (wchar_t unit : text) EXPECT_TRUE(unit < 0xD800 || unit > 0xDFFF);
}
