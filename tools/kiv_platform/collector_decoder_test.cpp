// The collector's reading of a batch on its own: which records are valid,
// how the array is split, and the gzip stream's ends.
#include "tools/kiv_platform/collector_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "telemetry/batch_encoding.h"

namespace kiv_platform {
namespace {

// The lib member as the client writes it, shared by every case built with Record.
const std::string kLib = R"("lib":{"$lib":"cpp","$lib_method":"code","$lib_version":"0.8"})";

// Places distinct_id, event and lib first; the caller supplies properties, time and type.
std::string Record(const std::string& members) {
  return R"({"distinct_id":"{A-G}","event":"downloader_start",)" + kLib + "," + members + "}";
}

TEST(CollectorRecordCheck, AcceptsWhatTheClientWritesAndNamesWhatIsWrongOtherwise) {
  const std::string goodProps = R"("properties":{"$lib":"cpp","n":-5,"t":"Grüße","l":["a"],"b":false})";
  struct Case {
    std::string record;
    const char* reason;  // empty: valid
  };
  // Each expected reason must match exactly, including the property suffix such as " (o)". The
  // 8193-byte text is one byte over the bound. The 20-deep brackets are refused by the depth check
  // before cJSON parses them.
  const Case cases[] = {
      {Record(goodProps + R"(,"time":1765569600000,"type":"track")"), ""},
      {Record(goodProps + R"(,"project":"p","time":1,"type":"track")"), ""},
      {Record(goodProps + R"(,"time":1,"type":"track_signup")"), "type is not \"track\""},
      {Record(goodProps + R"(,"time":1.5,"type":"track")"), "time is not a positive integer"},
      {Record(goodProps + R"(,"time":1,"type":"track","extra":1)"), "unknown member extra"},
      {Record(goodProps + R"(,"time":1,"time":2,"type":"track")"), "member time appears twice"},
      {Record(R"("properties":{"9x":1},"time":1,"type":"track")"), "property name \"9x\" is not a variable name"},
      {Record(R"("properties":{"$time":"2026-01-01"},"time":1,"type":"track")"),
       "property $time belongs in the record"},
      {Record(R"("properties":{"o":{"a":1}},"time":1,"type":"track")"), "a property value is an object or null (o)"},
      {Record(R"("properties":{"s":"\u0001"},"time":1,"type":"track")"), "a text value is too long or not UTF-8 (s)"},
      {Record(R"("properties":{"s":")" + std::string(8193, 'x') + R"("},"time":1,"type":"track")"),
       "a text value is too long or not UTF-8 (s)"},
      {Record(R"("properties":{},"project":"","time":1,"type":"track")"), "project is empty or bad"},
      {R"({"distinct_id":"","event":"e",)" + kLib + R"(,"properties":{},"time":1,"type":"track"})",
       "distinct_id is missing or bad"},
      {R"({"distinct_id":"d","event":"e","lib":{},"properties":{},"time":1,"type":"track"})", "lib lacks $lib"},
      {"[1]", "not an object"},
      {R"({"a":1} {"b":2})", "not one JSON value"},
      {std::string(20, '[') + std::string(20, ']'), "nested too deeply"},
  };
  // Only the first 200 characters are printed on failure, which keeps the 8193-byte case readable.
  for (const Case& c : cases) EXPECT_EQ(CheckRecord(c.record), c.reason) << c.record.substr(0, 200);
}

TEST(CollectorArraySplit, KeepsEachElementsTextAndRefusesUnbalancedInput) {
  std::vector<std::string_view> elements;
  // A "],[" inside a string must not split the element, and the blanks around elements and around
  // the array are dropped.
  ASSERT_TRUE(SplitJsonArray(R"( [ {"a":"],[\""}, [1,2] ,3 ] )", &elements));
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0], R"({"a":"],[\""})");
  EXPECT_EQ(elements[1], "[1,2]");
  EXPECT_EQ(elements[2], "3");
  EXPECT_TRUE(SplitJsonArray("[ ]", &elements));
  EXPECT_TRUE(elements.empty());
  // Covers each refusal: no bracket at all, a lone "[", an object, an empty element on either side
  // of a comma, a surplus closer, an unterminated string, an unclosed object, and text before the
  // array.
  for (const char* bad : {"", "[", "{}", "[1,]", "[,1]", "[1]]", "[\"]", "[{]", "x[1]"}) {
    EXPECT_FALSE(SplitJsonArray(bad, &elements)) << bad;
  }
}

TEST(CollectorGunzip, TakesOneWholeStreamWithinItsBound) {
  std::string gz, out;
  ASSERT_TRUE(kiv_analytics::GzipCompress(std::string(5000, 'a'), &gz));
  // A bound equal to the inflated size, 5000, passes.
  EXPECT_TRUE(Gunzip(gz, 5000, &out));
  EXPECT_EQ(out, std::string(5000, 'a'));
  EXPECT_FALSE(Gunzip(gz, 4999, &out)) << "past the bound";
  EXPECT_FALSE(Gunzip(gz + "x", 5000, &out)) << "bytes after the stream";
  // Dropping the last 4 bytes cuts the gzip trailer, so the stream never reaches its end.
  EXPECT_FALSE(Gunzip(gz.substr(0, gz.size() - 4), 5000, &out)) << "cut short";
}

}  // namespace
}  // namespace kiv_platform
