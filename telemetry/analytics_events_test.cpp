/*
 * Tests CAnalyticsEvents end to end against two local HTTP test servers acting as the primary and
 * fallback collectors. Each test gets a fresh queue object whose staging file lies in its scratch
 * folder. Records are recovered by decoding each accepted request body with DecodeCollectorForm,
 * parsing the JSON batch with cJSON and flattening each record's properties into a map from name
 * to printed JSON text, so expectations compare exact printed values. Tests poll the primary
 * collector for up to ten seconds rather than trusting fixed sleeps. TearDown asks for a stop
 * before destroying the queue.
 */
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/scratch_fixture.h"
#include "system/client_sign.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "telemetry/analytics_setup.h"
#include "telemetry/collector_form_test_support.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::HttpFault;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;

// Each member's JSON text by name, as cJSON prints it.
using Members = std::map<std::string, std::string>;

// Strings print with their quotes, so "cpp" is stored as "\"cpp\"" while the number 10819 is
// stored as "10819".
Members MembersOf(const cJSON* object) {
  Members members;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, object) {
    char* text = cJSON_PrintUnformatted(item);
    members[item->string] = text;
    cJSON_free(text);
  }
  return members;
}

Members ParseMembers(const std::string& json) {
  // Used for the expected side, so both sides pass through the same cJSON parse and print; a text
  // that is not an object fails the test.
  cJSON* object = cJSON_Parse(json.c_str());
  EXPECT_TRUE(cJSON_IsObject(object)) << json;
  Members members = MembersOf(object);
  cJSON_Delete(object);
  return members;
}

// One record as the collector received it.
struct Received {
  std::string event;
  std::string distinctId;
  Members properties;
  // The properties of the event itself, without those every event carries.
  Members Own() const {
    // The super properties that Setup and InitAnalytics add; removing them leaves only what the
    // raising call added.
    static const std::set<std::string> kCommon = {"$lib",           "$lib_version", "tid",     "ostype", "os_version",
                                                  "osbit",          "oslang",       "oszone",  "pid",    "pver",
                                                  "downloader_ver", "scene_code",   "psource", "pbrand", "plang"};
    Members own;
    for (const auto& [name, value] : properties) {
      if (!kCommon.count(name)) own[name] = value;
    }
    return own;
  }
};

// Every record of every batch the collector took, in arrival order; the
// raw batch texts go to *raw.
std::vector<Received> ReceivedRecords(const HttpTestServer& collector, std::string* raw = nullptr) {
  std::vector<Received> records;
  for (const auto& request : collector.Requests()) {
    // Only requests answered with 200 count as received.
    if (request.status != 200) continue;
    auto json = kiv_analytics::testing::DecodeCollectorForm(request.body);
    EXPECT_TRUE(json.has_value());
    if (!json) continue;
    // The raw texts are concatenated so that a search can see numbers exactly as sent, before
    // cJSON parses them.
    if (raw) *raw += *json;
    // Each body is a JSON array holding one record per event in the batch.
    cJSON* batch = cJSON_Parse(json->c_str());
    const cJSON* record = nullptr;
    cJSON_ArrayForEach(record, batch) {
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(record, "type")), "track");
      records.push_back({cJSON_GetStringValue(cJSON_GetObjectItem(record, "event")),
                         cJSON_GetStringValue(cJSON_GetObjectItem(record, "distinct_id")),
                         MembersOf(cJSON_GetObjectItem(record, "properties"))});
    }
    cJSON_Delete(batch);
  }
  return records;
}

class AnalyticsEventsTest : public platform::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    for (auto* server : {&primary_, &fallback_}) {
      ASSERT_TRUE(server->Start());
      // Both servers answer every /collect request with a default reply.
      server->Handle("/collect", [](const HttpRequestRecord&) { return HttpReply{}; });
    }
    // Built on the scratch folder so that each test has its own staging file.
    events_ = std::make_unique<CAnalyticsEvents>(Scratch());
  }
  void TearDown() override {
    // Lets the worker end, within kStopWait, before the queue object is destroyed; the destructor
    // itself does not wait for it.
    if (events_) events_->RequestStop();
    events_.reset();
    ScratchTest::TearDown();
  }

  std::vector<std::string> Urls() const {
    return {primary_.Url("/collect?project=UA_Kiv_Web"), fallback_.Url("/collect?project=UA_Kiv_Web")};
  }
  // A valid distinct ID and tid, so Setup succeeds and sends go to the primary collector.
  void SetUpEvents() { events_->Setup(Urls(), "{5D9E-G}", "UA-Kiv-Web"); }

  // Waits until the primary collector holds `count` records (10 s at most).
  std::vector<Received> WaitForRecords(size_t count) {
    // Polls every 10 ms, 1000 times at most. It returns whatever arrived, so the caller's size
    // assertion reports a shortfall.
    auto records = ReceivedRecords(primary_);
    for (int i = 0; i < 1000 && records.size() < count; ++i) {
      std::this_thread::sleep_for(10ms);
      records = ReceivedRecords(primary_);
    }
    return records;
  }
  std::string StagingFile() const {
    std::string content;
    // The same file name that the queue's staging path appends to the folder.
    platform::ReadWholeFile(Scratch() + L"kiv_analytics", &content);
    return content;
  }

  HttpTestServer primary_;
  HttpTestServer fallback_;
  std::unique_ptr<CAnalyticsEvents> events_;
};

TEST_F(AnalyticsEventsTest, EachEventReachesTheCollectorWithItsOwnProperties) {
  struct Case {
    std::function<void(CAnalyticsEvents&)> raise;
    const char* event;
    const char* own;  // the event's own properties as JSON
  };
  DownloadEventRecord download;
  download.type = "product";
  download.state = "finish";
  download.times = 2;
  download.resumedown = 1;
  download.domain = "packages.kiv.test";
  download.speed = 123456;
  download.duration = 42;
  download.error_code = 11;
  download.thread = 24;
  download.buffer = 65536;
  // Each case is raised in order after Setup; records[i] is matched with cases[i] because the
  // queue keeps order.
  const Case cases[] = {
      {[](auto& e) { e.Track("downloader_pop"); }, "downloader_pop", "{}"},
      {[](auto& e) { e.Track("downloader_click", "button", "install"); }, "downloader_click",
       R"({"button":"install"})"},
      {[](auto& e) { e.Track("pop_view", "page", "not_support_x86"); }, "pop_view", R"({"page":"not_support_x86"})"},
      // An ANSI text that is not UTF-8 is left out; the event still goes.
      {[](auto& e) { e.Track("downloader_web", "page", "caf\xE9"); }, "downloader_web", "{}"},
      {[](auto& e) { e.TrackPopClick("Privacy_Policy", "agree_to_install"); }, "pop_click",
       R"({"button":"agree_to_install","page":"Privacy_Policy"})"},
      {[](auto& e) {
         // 2^53 + 1, a value a double cannot hold exactly; the raw-text check below looks for its
         // digits.
         e.TrackConfig("KIV Demo", "kivdemo.exe", 9007199254740993LL, "https://packages.kiv.test/p.exe", "0a1b",
                       "https://packages.kiv.test/p64.exe", "2c3d", 28);
       },
       "downloader_config",
       R"({"error_code":28,"exe_name":"kivdemo.exe","name":"KIV Demo","pkg_md5":"0a1b",)"
       R"("pkg_size":9007199254740993,"pkg_url":"https://packages.kiv.test/p.exe","x64_pkg_md5":"2c3d",)"
       R"("x64_pkg_url":"https://packages.kiv.test/p64.exe"})"},
      {[](auto& e) { e.TrackDns("packages.kiv.test", "10.0.0.1;10.0.0.2"); }, "downloader_dns",
       R"({"domain":"packages.kiv.test","ip":"10.0.0.1;10.0.0.2"})"},
      {[](auto& e) { e.TrackCover("5.2.1.3", "downloader_cover_no"); }, "downloader_cover",
       R"({"button":"downloader_cover_no","cover_version":"5.2.1.3"})"},
      {[&](auto& e) { e.TrackDownload(download); }, "downloader_download",
       R"({"buffer":65536,"domain":"packages.kiv.test","duration":42,"error_code":11,"resumedown":1,)"
       R"("speed":123456,"state":"finish","thread":24,"times":2,"type":"product"})"},
      {[](auto& e) { e.TrackInstall("donet", "finish", 3, 2048, 95, -2147024891); }, "downloader_install",
       R"({"duration":95,"error_code":-2147024891,"speed":2048,"state":"finish","times":3,"type":"donet"})"},
      {[](auto& e) {
         // A UTF-8 path. The expected JSON writes the same character as an escape, and both sides
         // are parsed and printed by cJSON, so they compare equal.
         EXPECT_TRUE(e.TrackCrash("0x0040A1B2", "4660", "C:\\Users\\J\xC3\xBCrgen\\setup.exe", ".text", -1073741819));
       },
       "downloader_crash",
       R"({"crashaddr":"0x0040A1B2","crashfilename":"C:\\Users\\J\u00fcrgen\\setup.exe","crashoffset":"4660",)"
       R"("crashsection":".text","error_code":-1073741819})"},
      {[](auto& e) { e.TrackStartProduct(740); }, "start_product", R"({"error_code":740})"},
      {[](auto& e) { e.TrackRedeemFailed("free_membership_benefits", 3); }, "redeem_failed",
       R"({"error":3,"page":"free_membership_benefits"})"},
  };
  SetUpEvents();
  for (const auto& c : cases) c.raise(*events_);
  std::string raw;
  // Waits for the records first, then reads the raw batch texts once all of them have arrived.
  const auto records = WaitForRecords(std::size(cases));
  ReceivedRecords(primary_, &raw);
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].event);
    EXPECT_EQ(records[i].event, cases[i].event);
    EXPECT_EQ(records[i].distinctId, "{5D9E-G}");
    EXPECT_EQ(records[i].Own(), ParseMembers(cases[i].own));
  }
  EXPECT_NE(raw.find("\"pkg_size\":9007199254740993"), std::string::npos) << "64-bit size kept exactly";
  // With the primary answering, the fallback gets no request.
  EXPECT_EQ(fallback_.RequestCount(), 0);
}

TEST_F(AnalyticsEventsTest, RunSetUpGivesEveryEventTheCommonPropertiesAndALanguageChangeOnlyPlang) {
  AnalyticsRunFacts facts{L"kiv_web", L"10819", L"5.2.1", L"web", L"Tarnwick", L"en"};
  InitAnalytics(*events_, Urls(), "UA-Kiv-Web", facts);
  ASSERT_TRUE(events_->Initialised());
  events_->Track("downloader_startup");
  // Common properties join an event when the worker records it: wait, so the
  // first event is recorded before the language changes.
  ASSERT_EQ(WaitForRecords(1).size(), 1u);
  facts.languageCode = L"de";
  facts.productVersion = L"5.2.2";
  // Setup runs once, so the client keeps its first URLs and tid. The product properties are still
  // replaced because they go in as super properties again.
  InitAnalytics(*events_, {fallback_.Url("/elsewhere")}, "other-tid", facts);  // the client stays as it was
  events_->Track("language_changed");
  const auto records = WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u);

  const Members expected = {
      {"$lib", "\"cpp\""},
      {"$lib_version", "\"0.8\""},
      {"tid", "\"UA-Kiv-Web\""},
      {"ostype", "\"windows\""},
      {"os_version", "\"" + GetOsVersionNumbers() + "\""},
      {"osbit", std::to_string(GetOsBits())},
      {"oslang", "\"" + WideToAnsi(GetWindowsDisplayLanguage()) + "\""},
      {"oszone", std::to_string(GetTimeZoneHours())},
      {"downloader_ver", "\"" + OwnVersionForAnalytics() + "\""},
      {"scene_code", "\"kiv_web\""},
      {"pid", "10819"},
      {"pver", "\"5.2.1\""},
      {"psource", "\"web\""},
      {"pbrand", "\"Tarnwick\""},
      {"plang", "\"en\""},
  };
  EXPECT_EQ(records[0].properties, expected);
  Members changed = expected;
  changed["plang"] = "\"de\"";
  changed["pver"] = "\"5.2.2\"";
  EXPECT_EQ(records[1].properties, changed);
  // The distinct ID comes from the client sign of the brand, not from the tid.
  for (const auto& record : records) EXPECT_EQ(record.distinctId, WideToAnsi(GetClientSign(L"Tarnwick")));
  EXPECT_EQ(fallback_.RequestCount(), 0);
  EXPECT_EQ(CollectorUrls("UA_Kiv_Web"),
            (std::vector<std::string>{"https://127.0.0.1:18443/collect?project=UA_Kiv_Web",
                                      "https://127.0.0.2:18443/collect?project=UA_Kiv_Web"}));
}

TEST_F(AnalyticsEventsTest, NonAsciiBrandAndChannelLeaveTheirPropertiesOut) {
  AnalyticsRunFacts facts{L"kiv_web", L"10819", L"", L"w\u00e9b", L"Tarnw\u00efck", L"fr"};
  InitAnalytics(*events_, Urls(), "UA-Kiv-Web", facts);
  events_->Track("downloader_startup");
  const auto records = WaitForRecords(1);
  ASSERT_EQ(records.size(), 1u);
  // The test expects non-ASCII brand and source values to be left out entirely, while an empty
  // version is sent as an empty string.
  EXPECT_EQ(records[0].properties.count("pbrand"), 0u);
  EXPECT_EQ(records[0].properties.count("psource"), 0u);
  EXPECT_EQ(records[0].properties.at("pver"), "\"\"");
  EXPECT_EQ(records[0].properties.at("plang"), "\"fr\"");
}

TEST_F(AnalyticsEventsTest, EventsRaisedBeforeSetUpAreSentAfterItInTheirOrder) {
  events_->Track("downloader_startup");
  events_->Track("downloader_click", "button", "settings");
  events_->Track("installation_folder_changed");
  // With no Setup after 200 ms, nothing may reach the collector yet.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(primary_.RequestCount(), 0);
  // Setup's wake releases all three events in the order they were queued.
  SetUpEvents();
  const auto records = WaitForRecords(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].event, "downloader_startup");
  EXPECT_EQ(records[1].event, "downloader_click");
  EXPECT_EQ(records[2].event, "installation_folder_changed");
  EXPECT_EQ(records[1].properties.at("tid"), "\"UA-Kiv-Web\"");
}

TEST_F(AnalyticsEventsTest, FailedSetUpLeavesTheQueueInertAndStopsAtOnce) {
  // An empty distinct ID makes the client's Setup fail.
  events_->Setup(Urls(), "", "UA-Kiv-Web");
  EXPECT_FALSE(events_->Initialised());
  events_->Track("downloader_startup");
  events_->AddSuperProperty("scene_code", "ignored");
  std::this_thread::sleep_for(200ms);
  const auto started = std::chrono::steady_clock::now();
  // The worker started by Track is waiting without a client; the stop's wake lets it see the
  // request and end well within a second.
  EXPECT_TRUE(events_->RequestStop());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(primary_.RequestCount() + fallback_.RequestCount(), 0);
}

TEST_F(AnalyticsEventsTest, HugeTextsDropTheirValueOrTheirEventAndNothingElse) {
  SetUpEvents();
  // 1 MiB, far over the 100-byte name limit.
  const std::string huge(1 << 20, 'x');
  events_->Track(huge);                                // no record could carry this name
  events_->Track("downloader_click", huge, "x");       // nor this property name
  events_->Track("downloader_click", "button", huge);  // the value is left out
  events_->Track("downloader_pop");
  const auto records = WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].event, "downloader_click");
  EXPECT_TRUE(records[0].Own().empty());
  EXPECT_EQ(records[1].event, "downloader_pop");
}

TEST_F(AnalyticsEventsTest, EventsFromSeveralThreadsArriveOnceEachInEachThreadsOrder) {
  SetUpEvents();
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([this, t] {
      for (int n = 0; n < kEach; ++n) {
        DownloadEventRecord record;
        // thread and times tag each record with its producer and its sequence number within that
        // producer.
        record.thread = t;
        record.times = n;
        events_->TrackDownload(record);
      }
    });
  }
  for (auto& producer : producers) producer.join();
  const auto records = WaitForRecords(kThreads * kEach);
  ASSERT_EQ(records.size(), static_cast<size_t>(kThreads * kEach));
  // next[t] is the times value expected next from producer t. Events from different threads may
  // interleave, but each thread's own events must arrive in order.
  std::vector<int> next(kThreads, 0);
  for (const auto& record : records) {
    const int t = std::stoi(record.properties.at("thread"));
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(std::stoi(record.properties.at("times")), next[t]++) << "thread " << t;
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST_F(AnalyticsEventsTest, NothingIsSentOnceTheStopIsRequested) {
  SetUpEvents();
  events_->Track("downloader_startup");
  ASSERT_EQ(WaitForRecords(1).size(), 1u);
  // After the stop, HandOver still records the event in the client but sends nothing, so the
  // request count stays at 1.
  EXPECT_TRUE(events_->RequestStop());
  events_->Track("downloader_click", "button", "close");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(primary_.RequestCount(), 1);
}

TEST_F(AnalyticsEventsTest, StopWaitIsBoundedWhileBothCollectorsHangAndUnsentEventsAreKeptForTheNextRun) {
  // Both collectors stall before replying and have no handler, so the first send hangs.
  HttpFault hang;
  hang.stallBeforeResponse = true;
  primary_.SetServerFault(hang);
  primary_.Handle("/collect", nullptr);
  fallback_.SetServerFault(hang);
  fallback_.Handle("/collect", nullptr);
  SetUpEvents();
  events_->Track("downloader_click", "button", "install");
  for (int i = 0; i < 500 && primary_.RequestCount() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(primary_.RequestCount(), 1);
  events_->Track("downloader_click", "button", "close");  // waits behind the hanging send

  const auto started = std::chrono::steady_clock::now();
  // The default 5000 ms wait runs out while the first send hangs; the 4900 to 5500 ms window
  // allows for timing slack.
  EXPECT_FALSE(events_->RequestStop());
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 4900ms);
  EXPECT_LT(waited, 5500ms);

  EXPECT_TRUE(events_->RequestStop(10s));  // the send in flight gives up after its time limit
  EXPECT_EQ(primary_.RequestCount(), 1);
  EXPECT_EQ(fallback_.RequestCount(), 1);  // the same batch, not a new one
  // Destroying the queue tears the client down, which writes both unsent records to the staging
  // file.
  events_.reset();
  const std::string staged = StagingFile();
  EXPECT_NE(staged.find("\"button\":\"install\""), std::string::npos) << staged;
  EXPECT_NE(staged.find("\"button\":\"close\""), std::string::npos) << staged;
}

}  // namespace
