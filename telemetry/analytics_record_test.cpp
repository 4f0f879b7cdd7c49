#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "telemetry/analytics_client.h"
#include "telemetry/json_text.h"
#include "telemetry/properties_node.h"

namespace kiv_analytics {
namespace {

// A record whose time is fixed by "$time", so its whole text is known.
class RecordTest : public ::testing::Test {
 protected:
  AnalyticsClient client_{"", {}, "{0A1B-G}"};
};

TEST_F(RecordTest, RecordListsMembersInNameOrderWithSuperPropertiesAndReservedOnesTakenOut) {
  PropertiesNode event;
  event.PutString("b", "2");
  event.PutInt("a", INT64_MIN);
  event.PutBool("$x", false);
  event.PutString("$project", "UA_Kiv_Web");
  event.PutDateTime("$time", 1700000000, 5);
  event.PutString("$lib_version", "event wins");
  EXPECT_EQ(client_.BuildRecord("downloader_click", event),
            "{\"distinct_id\":\"{0A1B-G}\",\"event\":\"downloader_click\","
            "\"lib\":{\"$lib\":\"cpp\",\"$lib_method\":\"code\",\"$lib_version\":\"0.8\"},"
            "\"project\":\"UA_Kiv_Web\","
            "\"properties\":{\"$lib\":\"cpp\",\"$lib_version\":\"event wins\",\"$x\":false,"
            "\"a\":-9223372036854775808,\"b\":\"2\"},"
            "\"time\":1700000000005,\"type\":\"track\"}");
}

TEST_F(RecordTest, NamesAndReservedPropertiesThatFailTheWholeRecord) {
  struct Case {
    const char* why;
    std::string event;
    std::string key;
    int kind;  // 0 string, 1 int, 2 date-time
    bool built;
  };
  const Case cases[] = {
      {"plain", "downloader_pop", "button", 0, true},
      {"name of 100 bytes", "e", "_" + std::string(99, 'a'), 0, true},
      {"$ and digits inside", "$e_1", "$k9_", 0, true},
      {"key starts with a digit", "e", "9abc", 0, false},
      {"key with a dash", "e", "a-b", 0, false},
      {"key of 101 bytes", "e", std::string(101, 'k'), 0, false},
      {"key with non-ASCII", "e", "k\xC3\xA9", 0, false},
      {"$time as an integer", "e", "$time", 1, false},
      {"$time as a date-time", "e", "$time", 2, true},
      {"$project as an integer", "e", "$project", 1, false},
      {"empty event name", "", "k", 0, false},
      {"event name with a space", "down loader", "k", 0, false},
      {"event name of 101 bytes", std::string(101, 'e'), "k", 0, false},
  };
  for (const auto& c : cases) {
    PropertiesNode properties;
    if (c.kind == 0) properties.PutString(c.key, "v");
    if (c.kind == 1) properties.PutInt(c.key, 1);
    if (c.kind == 2) properties.PutDateTime(c.key, 1, 2);
    EXPECT_EQ(!client_.BuildRecord(c.event, properties).empty(), c.built) << c.why;
  }
}

TEST(PropertyText, StringValuesOutsideTheAcceptedFormAreLeftOut) {
  struct Case {
    const char* why;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"8192 bytes", std::string(8192, 'x'), true},
      {"8193 bytes", std::string(8193, 'x'), false},
      {"tab, line feed, carriage return", "a\tb\nc\r", true},
      {"control byte 0x01", std::string("a\x01", 2), false},
      {"NUL", std::string("a\0b", 3), false},
      {"DEL", "a\x7F", false},
      {"two-byte",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       true},
      {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"largest code point", "\xF4\x8F\xBF\xBF", true},
      {"overlong two-byte", "\xC0\x80", false},
      {"overlong three-byte", "\xE0\x80\x80", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"cut sequence at the end", "ab\xE6\x97", false},
      {"ANSI e-acute", "caf\xE9", false},
  };
  for (const auto& c : cases) {
    PropertiesNode node;
    EXPECT_EQ(node.PutString("k", c.text), c.kept) << c.why;
    EXPECT_EQ(node.Find("k") != nullptr, c.kept) << c.why;
  }
}

TEST(PropertyText, JsonFormsOfEveryKind) {
  utils::ObjectNode inner;
  inner.PutInt("big", INT64_MAX);
  utils::ObjectNode node;
  node.PutObject("o", inner);
  node.PutTextList("l", {"a\"b", "c\\d", ""});
  node.PutString("s", "q\"\\\n\r\t\xE6\x97\xA5");
  node.PutNumber("n", 1.5);
  node.PutBool("t", true);
  EXPECT_EQ(node.ToJson(),
            "{\"l\":[\"a\\\"b\",\"c\\\\d\",\"\"],\"n\":1.5,\"o\":{\"big\":9223372036854775807},"
            "\"s\":\"q\\\"\\\\\\n\\r\\t\xE6\x97\xA5\",\"t\":true}");
  EXPECT_EQ(utils::ObjectNode().ToJson(), "{}");
  EXPECT_EQ(JsonString(std::string("\b\f\x01\x1F", 4)), "\"\\b\\f\\u0001\\u001F\"");

  PropertiesNode flat;
  flat.PutObject("o", inner);
  EXPECT_EQ(flat.ToJson(), "{}");
}

TEST(PropertyText, NumbersHaveSixSignificantDigits) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},          {1.0 / 3, "0.333333"}, {-2.5e-7, "-2.5e-07"}, {1e21, "1e+21"},
      {123456789, "1.23457e+08"}, {100, "100"},     {0, "0"},              {INFINITY, "null"},
      {-INFINITY, "null"},   {NAN, "null"},
  };
  for (const auto& [number, json] : cases) EXPECT_EQ(JsonNumber(number), json) << number;
}

// The user's locale is set for a moment while texts are converted
// (platform/codepage.h); a number written then still has a dot.
TEST(PropertyText, NumbersKeepTheirDotUnderACommaLocale) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "German_Germany.1252", "de-DE"}) {
    if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
      comma = true;
      break;
    }
  }
  const std::string negative = JsonNumber(-0.25), large = JsonNumber(1.5e300);
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  EXPECT_EQ(negative, "-0.25");
  EXPECT_EQ(large, "1.5e+300");
}

class LocalTimeTest : public platform::testing::MachineTest {};

TEST_F(LocalTimeTest, DateTimeIsWrittenInLocalTimeWithThreeMillisecondDigits) {
  USE_PROFILE(R"({"locale": {"time_zone_bias": -480}})");
  // 2023-11-14 22:13:20 UTC is the next morning at UTC+8.
  EXPECT_EQ(PropertyValue::DateTime(1700000000, 5).ToJson(), "\"2023-11-15 06:13:20.005\"");
  USE_PROFILE(R"({"locale": {"time_zone_bias": 210}})");
  EXPECT_EQ(PropertyValue::DateTime(0, 999).ToJson(), "\"1969-12-31 20:30:00.999\"");
}

}  // namespace
}  // namespace kiv_analytics
