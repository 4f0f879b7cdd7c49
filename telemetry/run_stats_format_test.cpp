// The text formats of the run statistics: unsigned 32-bit numbers, the time
// zone, the state codes, track messages, the tracking-id search and the
// bounded joins.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "telemetry/run_report.h"
#include "telemetry/run_stats.h"
#include "telemetry/run_totals.h"
#include "telemetry/track_id.h"
#include "telemetry/track_message.h"

namespace {

// INT_MIN is stored as 2147483648, its unsigned 32-bit reading.
TEST(RunStatsFormat, NumbersAreUnsigned32BitDecimals) {
  RunStats stats;
  struct Case {
    int value;
    const char* text;
  };
  for (const Case& c :
       std::vector<Case>{{0, "0"}, {-1, "4294967295"}, {INT_MIN, "2147483648"}, {INT_MAX, "2147483647"}}) {
    stats.SetInt("k", c.value);
    EXPECT_EQ(stats.Get("k"), c.text) << c.value;
  }
  struct Case64 {
    int64_t value;
    const char* text;
  };
  // 2^32 + 5 keeps only its low bits, giving 5; 4000000000 does not fit in int but fits in 32
  // unsigned bits.
  for (const Case64& c : std::vector<Case64>{{(int64_t{1} << 32) + 5, "5"},
                                             {1800000000, "1800000000"},
                                             {int64_t{4000000000}, "4000000000"},
                                             {-2, "4294967294"}}) {
    stats.SetInt64("k", c.value);
    EXPECT_EQ(stats.Get("k"), c.text) << c.value;
    EXPECT_EQ(Unsigned32Text(c.value), c.text) << c.value;
  }
  // A key that was never written reads as empty text.
  EXPECT_EQ(stats.Get("never"), "");
}

// Positive bias means west of UTC: -345 is 5.75 hours, rounded to 6; 300 gives -5, written
// unsigned.
TEST(RunStatsFormat, TimeZoneRoundsHalvesAwayFromZeroAndIsWrittenUnsigned) {
  struct Case {
    int32_t bias;  // minutes to add to local time to get UTC
    const char* text;
  } cases[] = {
      {-480, "8"},          // UTC+8
      {-330, "6"},          // UTC+5:30
      {-345, "6"},          // UTC+5:45
      {-570, "10"},         // UTC+9:30
      {0, "0"},             //
      {300, "4294967291"},  // UTC-5
      {210, "4294967292"},  // UTC-3:30: -3.5 gives -4
      {30, "4294967295"},   // half an hour west: -1
      {-720, "12"},         // UTC+12
      {-840, "14"},         // UTC+14
  };
  for (const Case& c : cases) EXPECT_EQ(Unsigned32Text(TimeZoneHours(c.bias)), c.text) << c.bias;
}

// Only a resumedown of exactly "2" forces "1000"; "1" and "20" leave the status-based code in
// place.
TEST(RunStatsFormat, StateCodes) {
  struct Down {
    int status, code;
    bool crashed;
    const char* resume;
    const char* state;
  } downs[] = {
      {0, 0, false, "", "1017"},  {1, 0, false, "", "1015"},  {1, 0, true, "", "1016"},   {2, 7, false, "", "1007"},
      {2, 11, false, "", "1011"}, {3, 0, false, "", "1000"},  {4, 0, false, "", "1099"},  {-1, 0, false, "", "1099"},
      {2, 7, false, "2", "1000"}, {0, 0, false, "2", "1000"}, {2, 7, false, "1", "1007"}, {2, 7, false, "20", "1007"},
  };
  for (const Down& c : downs)
    EXPECT_EQ(DownloadStateCode(c.status, c.code, c.crashed, c.resume), c.state) << c.status << "/" << c.code;
  struct Install {
    int status, code;
    const char* state;
  } installs[] = {{3, 0, "2000"}, {2, 5, "2002"}, {2, 1, "2001"}, {2, 1603, "2003"},
                  {1, 0, "2004"}, {0, 0, "2005"}, {7, 0, "2005"}};
  for (const Install& c : installs) EXPECT_EQ(InstallStateCode(c.status, c.code), c.state) << c.status << "/" << c.code;
}

// TrackMessageObject turns pid, event, time and data, in that order, into
// {"pid":"event,time,data"}; text longer than kMaxTrackMessageLength (256 here) or with missing or
// reordered markers gives empty text.
TEST(RunStatsFormat, TrackMessages) {
  const std::wstring good = L"{\"pid\":\"12\",\"event\":\"ev\",\"time\":\"t\",\"data\":\"d\"}";
  EXPECT_EQ(TrackMessageObject(good), L"{\"12\":\"ev,t,d\"}");
  std::wstring longest = L"{\"pid\":\"1\",\"event\":\"e\",\"time\":\"t\",\"data\":\"";
  longest += std::wstring(kMaxTrackMessageLength - longest.size() - 2, L'x') + L"\"}";
  ASSERT_EQ(longest.size(), 256u);
  // Only the start is compared; the rest is the x padding.
  EXPECT_EQ(TrackMessageObject(longest).substr(0, 12), L"{\"1\":\"e,t,xx");
  const std::wstring dropped[] = {
      longest + L"x",                                                      // 257 characters
      L"{\"pid\":\"12\",\"event\":\"ev\",\"time\":\"t\"}",                 // no data member
      L"{\"pid\":\"12\",\"time\":\"t\",\"data\":\"d\"}",                   // no event member
      L"{\"pid\":\"12\",\"data\":\"d\",\"event\":\"ev\",\"time\":\"t\"}",  // data before the others
      L"{\"time\":\"t\",\"data\":\"d\",\"event\":\"e\"}",                  // markers out of order
      L",\"event\"\",\"time\":\"\",\"data\":\"",                           // event marker before the pid
      L"",
  };
  for (const std::wstring& text : dropped) EXPECT_EQ(TrackMessageObject(text), L"") << text.size();
  // Markers that touch give empty pieces, never a negative length.
  EXPECT_EQ(TrackMessageObject(L"{\"pid\":,\"event\"\",\"time\":\"\",\"data\":\""), L"{,,");
}

// FindTrackId searches for the "code":0 text and then the first "data":" string: a later data
// member is ignored, non-string or unterminated data and ids over kMaxTrackIdLength give empty
// text, and an embedded NUL does not stop the search.
TEST(RunStatsFormat, TrackIdIsSearchedNotParsed) {
  struct Case {
    std::string answer;
    std::string id;
  } cases[] = {
      {R"({"code":0,"data":"tid-42"})", "tid-42"},
      {R"({"data":"tid-42","code":0,"msg":""})", "tid-42"},
      {R"(<html>"code":0 ... "data":"x1" ... "data":"x2"</html>)", "x1"},
      {R"({"code":0,"data":""})", ""},
      {R"({"code":1,"data":"tid"})", ""},
      {R"({"code":0,"data":123})", ""},
      {R"({"code":0,"data":"unterminated)", ""},
      {R"({"code":0})", ""},
      {"", ""},
      {R"({"code":0,"data":")" + std::string(kMaxTrackIdLength, 'a') + "\"}", std::string(kMaxTrackIdLength, 'a')},
      {R"({"code":0,"data":")" + std::string(kMaxTrackIdLength + 1, 'a') + "\"}", ""},
      {std::string("\"code\":0\0\"data\":\"z\"", 20), "z"},
      {R"("data":")", ""},
      {R"("code":01,"data":"a")", "a"},  // the code marker is searched as text
  };
  for (const Case& c : cases) EXPECT_EQ(FindTrackId(c.answer), c.id) << c.answer;
}

// JoinBounded and DigitsOf from the report.
TEST(RunStatsFormat, JoinsStopAfterTheEntryThatPasses2000Characters) {
  EXPECT_EQ(JoinBounded({}), "");
  EXPECT_EQ(JoinBounded({"a", "b"}), "a,b");
  const std::string block(999, 'x');
  // 999 + 1 + 999 = 1999, then ",y" makes 2001 and stops the join.
  EXPECT_EQ(JoinBounded({block, block, "y", "z"}), block + "," + block + ",y");
  // Exactly 2000 is not past the bound: one more entry is taken.
  EXPECT_EQ(JoinBounded({block, block + "x", "z", "w"}), block + "," + block + "x,z");
  EXPECT_EQ(DigitsOf("setup_8998.exe"), "8998");
  EXPECT_EQ(DigitsOf("a1b2c3.exe"), "123");
  EXPECT_EQ(DigitsOf("setup.exe"), "");
}

// ComputeRunTotals: download time runs from the earliest start to the latest end, install time
// likewise, and speed is the byte sum divided by the download time. In the second case that is 200
// - 50 = 150 s, 400 - 300 = 100 s and 6000 / 150 = 40.
TEST(RunStatsFormat, RunTotalsGuardEveryDuration) {
  constexpr int64_t kNow = 1000;
  struct Case {
    const char* what;
    std::vector<TaskSpan> tasks;
    RunTotals totals;
  } cases[] = {
      {"no tasks", {}, {0, 0, 0}},
      {"earliest start, latest end, summed bytes",
       {{100, 200, 300, 340, 5000}, {50, 150, 310, 400, 1000}},
       {150, 100, 40}},
      {"a started download without end runs until now", {{900, 0, 0, 0, 2000}}, {100, 0, 20}},
      {"zero duration", {{500, 500, 600, 600, 7000}}, {0, 0, 0}},
      {"a clock stepped back", {{500, 400, 600, 550, 7000}}, {0, 0, 0}},
      {"no positive start", {{0, 300, -5, 300, 7000}}, {0, 0, 0}},
      {"an end without its start", {{0, 0, 0, 0, 0}, {100, 110, 0, 0, -50}}, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    const RunTotals t = ComputeRunTotals(c.tasks, kNow);
    EXPECT_EQ(t.downTime, c.totals.downTime) << c.what;
    EXPECT_EQ(t.installTime, c.totals.installTime) << c.what;
    EXPECT_EQ(t.downSpeed, c.totals.downSpeed) << c.what;
  }
  RunStats stats;
  // WriteRunTotals stores the three totals under downtime, installtime and downspeed.
  WriteRunTotals(stats, {3, 4, 5});
  EXPECT_EQ(stats.Get("downtime") + stats.Get("installtime") + stats.Get("downspeed"), "345");
}

}  // namespace
