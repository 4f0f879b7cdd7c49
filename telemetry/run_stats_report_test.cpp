// The run-statistics report as the platform service receives it, its copy in
// the temporary folder, the crash members, the non-blocking crash path, the
// tracking id, and writers on many threads while a report is sent.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/machine_fixture.h"
#include "system/folders.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "telemetry/run_report.h"
#include "telemetry/run_stats.h"
#include "telemetry/track_id.h"

namespace {

using platform::testing::HttpFault;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;
using Members = std::vector<std::pair<std::string, std::string>>;

// The members of a received report in document order; every one a string.
Members ParseReport(const std::string& body) {
  // A body that fails to parse or is not an object fails the expectation and yields no members; a
  // member that is not a string is still listed, with an empty value, so the key order check stays
  // meaningful.
  Members members;
  cJSON* root = cJSON_Parse(body.c_str());
  EXPECT_TRUE(cJSON_IsObject(root)) << body;
  cJSON* item = nullptr;
  cJSON_ArrayForEach(item, root) {
    EXPECT_TRUE(cJSON_IsString(item)) << item->string;
    members.emplace_back(item->string, cJSON_IsString(item) ? item->valuestring : "");
  }
  cJSON_Delete(root);
  return members;
}

// Returns the first member with that key; "<missing>" keeps an absent member apart from one whose
// value is empty, as remark3's is.
std::string Member(const Members& members, const std::string& key) {
  for (const auto& [k, v] : members)
    if (k == key) return v;
  return "<missing>";
}

std::vector<std::string> Keys(const Members& members) {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

// Each test gets a fresh machine whose temporary folder is the scratch folder, a local server
// answering the report path with code 0, and a RunStats pointed at that server; what was posted is
// read back through Reports and what was saved through Copies.
class RunStatsReportTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // TMP and TEMP both point at the scratch folder, so the report copy lands where Copies looks.
    const std::string temp = platform::testing::JsonQuoted(WideToUtf8(Scratch()));
    USE_PROFILE(R"({"env": {"TMP": )" + temp + R"(, "TEMP": )" + temp + "}}");
    ASSERT_TRUE(server_.Start());
    server_.Serve("/platform/rest/v2/downloader/track", "{\"code\":0}");
    stats_.SetPlatformBase(Utf8ToWide(server_.Url("/platform")));
  }
  // A run that reaches the report: enabled, with a client sign.
  void Seed() {
    stats_.EnableReport();
    stats_.SetText("client_sign", L"{5D9E-G}");
    stats_.SetText("product_id", L"10801");
  }
  std::vector<HttpRequestRecord> Reports() const { return server_.Requests(); }
  // Copies of reports in the temporary folder: name to content.
  std::map<std::wstring, std::string> Copies() {
    std::vector<platform::DirEntry> entries;
    std::map<std::wstring, std::string> copies;
    if (!platform::ListDirectory(Scratch(), &entries)) return copies;
    for (const auto& entry : entries) {
      // rfind at position 0 is a prefix test: only names starting with KIV_ count as copies.
      if (entry.name.rfind(L"KIV_", 0) != 0) continue;
      platform::ReadWholeFile(Scratch() + entry.name, &copies[entry.name]);
    }
    return copies;
  }

  HttpTestServer server_;
  RunStats stats_;
};

TEST_F(RunStatsReportTest, ReportAsReceivedHasEveryMemberInOrder) {
  // A fresh RunStats, not the fixture's redirected one, shows the built-in base.
  EXPECT_EQ(RunStats().PlatformBase().rfind(L"https://", 0), 0u) << "the default base is TLS";
  Seed();
  stats_.SetInt("closetype", 4);
  stats_.SetInt("downstatus", 2);
  stats_.SetInt("downcode", 7);
  stats_.SetInt("installstatus", 2);
  stats_.SetInt("installcode", 5);
  // Bit 40 is set on top of 1700000000, yet the report is expected to hold 1700000000 alone, so
  // that high bit does not reach it.
  stats_.SetInt64("downend", int64_t{1} << 40 | 1700000000);
  stats_.SetText("iever", L"from-the-store");  // a later member of the same name is skipped
  stats_.SetText("a_first", L"1");
  // Task 20 is set before task 7, yet every bind member lists 7 first; task 7 has only a flag, so
  // its times and errors read as 0.
  stats_.SetTaskFlag(20, 1);
  stats_.SetTaskTimes(20, 100, 200, 300, 400);
  stats_.SetTaskDownloadError(20, 11);
  stats_.SetTaskFlag(7, 0);
  stats_.CountHost("127.0.0.9");
  stats_.CountHost("127.0.0.2");
  stats_.CountHost("127.0.0.9");
  stats_.CountUrl("http://h/p.exe");
  // The repeated filemd5_20 pair appears once in remark1; the third argument decides quoting, so
  // "abc" stays a string and "1" becomes a bare number.
  stats_.AddJsonPair("filemd5_20", "abc", true);
  stats_.AddJsonPair("matchmd5_20", "1", false);
  stats_.AddJsonPair("filemd5_20", "abc", true);
  // Only the complete message reaches remark2; the second, which has no time or data, is left out.
  stats_.AddTrackMessage(L"{\"pid\":\"12\",\"event\":\"ev\",\"time\":\"t\",\"data\":\"d\"}");
  stats_.AddTrackMessage(L"{\"pid\":\"12\",\"event\":\"ev\"}");
  stats_.SetTrackId(L"tid-9");

  // Taken before sending: kivstart must not be later than this and kivend not earlier.
  const int64_t before = platform::GetUnixTimeNow();
  ASSERT_TRUE(stats_.Send(false));
  const auto requests = Reports();
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequestRecord& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.version, "HTTP/1.0");
  EXPECT_EQ(r.path, "/platform/rest/v2/downloader/track");
  // The client sign is also sent as the query string, unencoded.
  EXPECT_EQ(r.query, "client_sign={5D9E-G}");
  EXPECT_EQ(r.headers.at("content-type"), "application/json");
  EXPECT_EQ(r.body.find_first_of(" \n"), std::string::npos) << "serialised without whitespace";

  const Members m = ParseReport(r.body);
  // Store members follow the fixed head in sorted key order, so a_first comes before client_sign
  // although it was set later.
  const std::vector<std::string> expected = {"product_id", "kivver", "kivversion", "kivnamepid",
                                             // the store, in key order
                                             "a_first", "client_sign", "closetype", "downcode", "downend", "downstatus",
                                             "iever", "installcode", "installstatus",
                                             // machine facts and derived codes
                                             "winver", "winbits", "kivstart", "kivend", "downstate", "installstate",
                                             "cdniplist", "cdnurllist", "bindtasks", "binddownfail", "bindinstallfail",
                                             "binddowntime", "bindinstalltime", "crash", "crashcode", "crashattr",
                                             "crashoffset", "crashfilename", "crashsection", "timezone", "syslcid",
                                             "srceensize", "kivclose", "remark1", "remark2", "remark3", "kivtrackid"};
  EXPECT_EQ(Keys(m), expected);
  EXPECT_EQ(Member(m, "product_id"), "10801");
  EXPECT_EQ(Member(m, "kivver"), "204");
  EXPECT_EQ(Member(m, "kivnamepid"), DigitsOf(WideToAnsi(GetSelfFileName())));
  EXPECT_EQ(Member(m, "closetype"), "4");
  EXPECT_EQ(Member(m, "downend"), "1700000000");
  EXPECT_EQ(Member(m, "iever"), "from-the-store");
  EXPECT_EQ(Member(m, "winver"), GetOsVersionString());
  EXPECT_EQ(Member(m, "winbits"), IsWow64() ? "64" : "32");
  // downstatus 2 with downcode 7 is expected as 1007, installstatus 2 with installcode 5 as 2002.
  EXPECT_EQ(Member(m, "downstate"), "1007");
  EXPECT_EQ(Member(m, "installstate"), "2002");
  EXPECT_EQ(Member(m, "cdniplist"), "127.0.0.2,127.0.0.9");
  EXPECT_EQ(Member(m, "cdnurllist"), "http://h/p.exe");
  EXPECT_EQ(Member(m, "bindtasks"), "7,0;20,1");
  EXPECT_EQ(Member(m, "binddownfail"), "7,0;20,11");
  EXPECT_EQ(Member(m, "bindinstallfail"), "7,0;20,0");
  EXPECT_EQ(Member(m, "binddowntime"), "7:0,0;20:100,200");
  EXPECT_EQ(Member(m, "bindinstalltime"), "7:0,0;20:300,400");
  EXPECT_EQ(Member(m, "remark1"), "{\"filemd5_20\":\"abc\"},{\"matchmd5_20\":1}");
  EXPECT_EQ(Member(m, "remark2"), "{\"12\":\"ev,t,d\"}");
  EXPECT_EQ(Member(m, "remark3"), "");
  EXPECT_EQ(Member(m, "kivtrackid"), "tid-9");
  EXPECT_EQ(Member(m, "timezone"), Unsigned32Text(TimeZoneHours(platform::GetTimeZoneBiasMinutes())));
  EXPECT_EQ(Member(m, "syslcid"), std::to_string(platform::GetSystemDefaultLocaleId()));
  const platform::ScreenSize screen = platform::GetPrimaryScreenSize();
  EXPECT_EQ(Member(m, "srceensize"), std::to_string(screen.width) + "*" + std::to_string(screen.height));
  EXPECT_LE(std::stoll(Member(m, "kivstart")), before);
  EXPECT_GE(std::stoll(Member(m, "kivend")), before);
  EXPECT_EQ(Member(m, "kivclose"), Member(m, "kivend"));

  // The copy in the temporary folder is the body that was posted.
  const auto copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  // The copy's name is KIV_, the product id and T, followed by a time stamp.
  EXPECT_EQ(copies.begin()->first.rfind(L"KIV_10801_T", 0), 0u);
  EXPECT_EQ(copies.begin()->second, r.body);
}

// A clean report is sent first, then a crash report from the same store: the six crash members
// switch from their placeholders to the recorded values.
TEST_F(RunStatsReportTest, RunWithoutCrashAndCrashMembers) {
  Seed();
  ASSERT_TRUE(stats_.Send(false));
  CrashInfo crash;
  crash.crashed = true;
  crash.exceptionCode = 0xC0000005u;
  crash.exceptionAddress = 0x00401A2Bu;
  crash.offset = 0xA2Bu;
  crash.moduleFile = L"C:\\setup\\setup.exe";
  crash.sectionName = L".text";
  ASSERT_TRUE(stats_.TrySetCrashInfo(crash));
  ASSERT_TRUE(stats_.TrySetInt("closetype", 5));
  stats_.SetInt("downstatus", 1);
  ASSERT_TRUE(stats_.Send(true));
  const auto requests = Reports();
  ASSERT_EQ(requests.size(), 2u);
  const Members clean = ParseReport(requests[0].body);
  const Members crashed = ParseReport(requests[1].body);
  const std::vector<std::string> keys = {"crash",       "crashcode",     "crashattr",
                                         "crashoffset", "crashfilename", "crashsection"};
  // Placeholders: 0 for numbers, 0x00000000 for the address, "-" for text.
  const std::vector<std::string> cleanValues = {"0", "0", "0x00000000", "0", "-", "-"};
  // The code and offset are written in decimal (0xC0000005 is 3221225477, 0xA2B is 2603), the
  // address as 0x plus eight upper-case hex digits.
  const std::vector<std::string> crashValues = {"1",    "3221225477",           "0x00401A2B",
                                                "2603", "C:\\setup\\setup.exe", ".text"};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Member(clean, keys[i]), cleanValues[i]) << keys[i];
    EXPECT_EQ(Member(crashed, keys[i]), crashValues[i]) << keys[i];
  }
  EXPECT_EQ(Member(crashed, "closetype"), "5");
  EXPECT_EQ(Member(crashed, "downstate"), "1016") << "a download cut by the crash";
  // Sending does not clear the stored crash record.
  EXPECT_EQ(stats_.Crash().sectionName, L".text");
}

TEST_F(RunStatsReportTest, CrashPathSkipsWhileTheLockIsHeldAndNeverWaits) {
  Seed();
  // The stalled answer keeps Send inside its request, so the statistics lock stays taken until the
  // server stops.
  HttpFault stall;
  stall.stallBeforeResponse = true;
  server_.SetFault("/platform/rest/v2/downloader/track", stall);
  // A report in flight holds the statistics lock for up to its request time.
  std::thread sender([&] { stats_.Send(false); });
  while (server_.RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Timed from here: the three crash-path calls together must return within a second rather than
  // wait out the stall.
  const auto start = std::chrono::steady_clock::now();
  CrashInfo crash;
  crash.crashed = true;
  EXPECT_FALSE(stats_.TrySetCrashInfo(crash));
  EXPECT_FALSE(stats_.TrySetInt("closetype", 5));
  // Send(true) fails as well, instead of waiting for the lock.
  EXPECT_FALSE(stats_.Send(true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Stopping the server ends the stalled request, so the sender returns and frees the lock.
  server_.Stop();
  sender.join();
  // The refused calls left nothing behind.
  EXPECT_FALSE(stats_.Crash().crashed);
  EXPECT_EQ(stats_.Get("closetype"), "");
  EXPECT_TRUE(stats_.TrySetCrashInfo(crash)) << "free again once the report is done";
}

// Two conditions are each needed: the fixture's store has a client sign but was never enabled, and
// a second RunStats is enabled but has no client sign.
TEST_F(RunStatsReportTest, NothingIsSentWithoutTheInstallStartOrWithoutAClientSign) {
  stats_.SetText("client_sign", L"{5D9E-G}");
  EXPECT_FALSE(stats_.Send(false)) << "the user never started the installation";
  RunStats unsigned_;
  unsigned_.SetPlatformBase(Utf8ToWide(server_.Url("/platform/")));
  unsigned_.EnableReport();
  EXPECT_FALSE(unsigned_.Send(false));
  // Neither attempt reaches the server or leaves a copy.
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_TRUE(Copies().empty());
}

TEST_F(RunStatsReportTest, ExistingCopyOfTheSameSecondIsKept) {
  Seed();
  // Copies for this second and the next ones already exist: none is replaced
  // and no other is made.
  std::vector<std::wstring> planted;
  // Plants a copy named for each of the next three seconds, waiting for the clock to reach each
  // one, so the seconds in which the two sends run already have a file.
  const int64_t now = platform::GetUnixTimeNow();
  for (int64_t second = 0; second < 3; ++second) {
    while (platform::GetUnixTimeNow() < now + second) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::wstring name = L"KIV_10801_T" + GetTimestampString() + L".json";
    // A name that already exists is skipped, so planted lists only files this test wrote.
    if (platform::FileExists(Scratch() + name)) continue;
    ASSERT_TRUE(platform::WriteWholeFile(Scratch() + name, "keep"));
    planted.push_back(name);
  }
  ASSERT_TRUE(stats_.Send(false));
  ASSERT_TRUE(stats_.Send(false));
  EXPECT_EQ(server_.RequestCount(), 2) << "every send posts";
  const auto copies = Copies();
  // The count matches and every content is still "keep": the sends neither overwrote a copy nor
  // added one.
  ASSERT_EQ(copies.size(), planted.size());
  for (const auto& [name, content] : copies) EXPECT_EQ(content, "keep");
}

// In fork mode one Send posts one report for each task, each carrying that task's id as
// product_id.
TEST_F(RunStatsReportTest, ForkModeReportsEveryDependentTask) {
  Seed();
  stats_.SetForkMode(true);
  // Task 10819 has only digests, so its states read 1000 and 2000 and serverxmlmd5 carries the
  // digests; task 10900 has download error 3 and install error 1, read as 1003 and 2001.
  stats_.SetTaskDigests(10819, L"aa,bb");
  stats_.SetTaskFlag(10900, 1);
  stats_.SetTaskDownloadError(10900, 3);
  stats_.SetTaskInstallError(10900, 1);
  ASSERT_TRUE(stats_.Send(false));
  const auto requests = Reports();
  ASSERT_EQ(requests.size(), 2u);
  const Members first = ParseReport(requests[0].body);
  const Members second = ParseReport(requests[1].body);
  EXPECT_EQ(Member(first, "product_id"), "10819");
  EXPECT_EQ(Member(first, "kivnamepid"), "10819");
  EXPECT_EQ(Member(first, "startupproduct"), "10819");
  EXPECT_EQ(Member(first, "serverxmlmd5"), "aa,bb");
  EXPECT_EQ(Member(first, "downstate"), "1000");
  EXPECT_EQ(Member(first, "installstate"), "2000");
  EXPECT_EQ(Member(second, "product_id"), "10900");
  EXPECT_EQ(Member(second, "serverxmlmd5"), "");
  EXPECT_EQ(Member(second, "downstate"), "1003");
  EXPECT_EQ(Member(second, "installstate"), "2001");
  // In fork mode the bind members are emptied: bindtasks is empty and both fail lists are "-".
  for (const Members* m : {&first, &second}) {
    EXPECT_EQ(Member(*m, "bindtasks"), "");
    EXPECT_EQ(Member(*m, "binddownfail"), "-");
    EXPECT_EQ(Member(*m, "bindinstallfail"), "-");
  }
  EXPECT_EQ(Copies().size(), 2u);
  // The store keeps the product id of the last report sent.
  EXPECT_EQ(stats_.Get("product_id"), "10900");
}

TEST_F(RunStatsReportTest, TrackIdIsFetchedAndStored) {
  // The id sits inside an HTML page; FindTrackId searches the text, so the wrapping does not
  // matter.
  server_.Serve("/api/v1/prodweb/trk", "<html><body>\"code\":0, \"data\":\"tr-77\"</body></html>");
  EXPECT_EQ(ProductWebOrigin().rfind(L"https://", 0), 0u);
  SetProductWebOrigin(Utf8ToWide(server_.Url("")));
  EXPECT_EQ(FetchTrackId(L"10801"), L"tr-77");
  // Fetching also stores the id in the process-wide run statistics.
  EXPECT_EQ(TheRunStats().TrackId(), L"tr-77");
  // With code 1 the answer yields no id, and that empty id replaces the stored one.
  server_.Serve("/api/v1/prodweb/trk", "{\"code\":1}");
  EXPECT_EQ(FetchTrackId(L"10801"), L"");
  // An empty origin brings back the https default checked at the end.
  SetProductWebOrigin(L"");
  EXPECT_EQ(TheRunStats().TrackId(), L"");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].version, "HTTP/1.0");
  EXPECT_EQ(requests[0].target, "/api/v1/prodweb/trk?pid=10801&os=Windows");
  EXPECT_EQ(ProductWebOrigin().rfind(L"https://", 0), 0u);
}

// Four writer threads start together and each make 200 rounds of writes while the main thread
// sends three reports, taking the crash path for rounds 0 and 2; their results are ignored, since
// the crash path may find the lock taken.
TEST_F(RunStatsReportTest, WritersOnManyThreadsWhileReportsAreSent) {
  Seed();
  constexpr int kThreads = 4, kWrites = 200;
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kWrites; ++i) {
        stats_.SetInt("k" + std::to_string(t), i);
        stats_.CountHost("127.0.0." + std::to_string(t));
        stats_.CountUrl("u" + std::to_string(i % 3));
        stats_.AddJsonPair("p" + std::to_string(t), std::to_string(i % 2), false);
        stats_.SetTaskFlag(100 + t, i);
        stats_.SetTaskDownloadError(100 + t, i);
        stats_.AddTrackMessage(L"{\"pid\":\"" + std::to_wstring(t) +
                               L"\",\"event\":\"e\",\"time\":\"1\",\"data\":\"x\"}");
        stats_.SetCrashInfo(CrashInfo{});
      }
    });
  }
  go = true;
  for (int i = 0; i < 3; ++i) stats_.Send(i % 2 == 0);
  for (auto& w : writers) w.join();
  // Only the report sent after every writer has finished is checked.
  server_.ClearRecords();
  ASSERT_TRUE(stats_.Send(false));
  const Members m = ParseReport(server_.Requests().at(0).body);
  for (int t = 0; t < kThreads; ++t) {
    // Each key holds the last value its thread wrote, kWrites - 1 = 199.
    EXPECT_EQ(Member(m, "k" + std::to_string(t)), std::to_string(kWrites - 1));
    EXPECT_EQ(stats_.TaskRecord(100 + t).downError, kWrites - 1);
  }
  // Four distinct hosts and three distinct urls, each listed once and sorted.
  EXPECT_EQ(Member(m, "cdniplist"), "127.0.0.0,127.0.0.1,127.0.0.2,127.0.0.3");
  EXPECT_EQ(Member(m, "cdnurllist"), "u0,u1,u2");
  // Every distinct pair once: two values for each of the four threads.
  const std::string remark1 = Member(m, "remark1");
  EXPECT_EQ(std::count(remark1.begin(), remark1.end(), '{'), 2 * kThreads) << remark1;
  // The first 100 messages are kept.
  const std::string remark2 = Member(m, "remark2");
  // 4 threads × 200 rounds add 800 complete messages, of which remark2 holds 100.
  EXPECT_EQ(std::count(remark2.begin(), remark2.end(), '{'), 100) << remark2.size();
}

}  // namespace
