#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/scratch_fixture.h"
#include "system/text_convert.h"
#include "telemetry/analytics_client.h"
#include "telemetry/collector_form_test_support.h"

namespace kiv_analytics {
namespace {

using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;

const char kName[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
const char kMaxText[] = "\"max\":9223372036854775807";
const char kMinText[] = "\"min\":-9223372036854775808";

struct Batch {
  std::string json;
  std::vector<int> seqs;  // each record's "seq", in batch order
  std::vector<std::string> names;
};

// One posted form body, decoded and parsed record by record.
Batch DecodeBatch(const std::string& body) {
  Batch batch;
  auto json = testing::DecodeCollectorForm(body);
  EXPECT_TRUE(json.has_value()) << body.substr(0, 200);
  if (!json) return batch;
  batch.json = *json;
  cJSON* array = cJSON_Parse(json->c_str());
  EXPECT_TRUE(cJSON_IsArray(array)) << *json;
  cJSON* record = nullptr;
  cJSON_ArrayForEach(record, array) {
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(record, "type")), "track");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(record, "distinct_id")), "{5D9E-G}");
    cJSON* properties = cJSON_GetObjectItem(record, "properties");
    batch.seqs.push_back(cJSON_GetObjectItem(properties, "seq")->valueint);
    const char* name = cJSON_GetStringValue(cJSON_GetObjectItem(properties, "name"));
    batch.names.push_back(name ? name : "");
  }
  cJSON_Delete(array);
  return batch;
}

HttpReply Status(int status) {
  HttpReply reply;
  reply.status = status;
  return reply;
}

std::vector<int> Range(int first, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(first + i);
  return values;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AnalyticsSendTest : public platform::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    for (auto* server : {&primary_, &fallback_}) {
      ASSERT_TRUE(server->Start());
      server->Handle("/collect", [](const HttpRequestRecord&) { return HttpReply{}; });
    }
    stagingPath_ = WideToUtf8(Scratch()) + "kiv_analytics";
  }
  void TearDown() override {
    AnalyticsClient::Teardown();
    ScratchTest::TearDown();
  }

  bool SetUpClient(std::vector<std::string> urls) { return AnalyticsClient::Setup(stagingPath_, urls, "{5D9E-G}"); }
  std::string Url(const HttpTestServer& server) const { return server.Url("/collect?project=UA_Kiv_Web"); }

  static void RecordEvents(int first, int count) {
    for (int seq = first; seq < first + count; ++seq) {
      PropertiesNode properties;
      properties.PutInt("seq", seq);
      properties.PutInt("max", INT64_MAX);
      properties.PutInt("min", INT64_MIN);
      properties.PutString("name", kName);
      ASSERT_TRUE(AnalyticsClient::RecordEvent("downloader_download", properties));
    }
  }
  static std::vector<Batch> Batches(const HttpTestServer& server) {
    std::vector<Batch> batches;
    for (const auto& request : server.Requests()) batches.push_back(DecodeBatch(request.body));
    return batches;
  }

  HttpTestServer primary_;
  HttpTestServer fallback_;
  std::string stagingPath_;
};

TEST_F(AnalyticsSendTest, EachBatchArrivesAsAnEncodedFormAndDecodesRecordByRecord) {
  ASSERT_TRUE(SetUpClient({Url(primary_), Url(fallback_)}));
  RecordEvents(0, 45);
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  EXPECT_TRUE(AnalyticsClient::HasQueuedRecords());
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  EXPECT_FALSE(AnalyticsClient::HasQueuedRecords());
  EXPECT_TRUE(AnalyticsClient::SendBatch());  // nothing queued: nothing posted

  const auto requests = primary_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(fallback_.RequestCount(), 0);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/collect?project=UA_Kiv_Web");
    EXPECT_EQ(request.headers.at("user-agent"), "KIV Analytics Client 0.8");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.count("cookie"), 0u);
    const std::string value = request.body.substr(0, request.body.size() - 7);
    EXPECT_EQ(value.find_first_of("+/=", 10), std::string::npos) << "raw Base64 sign in data_list";
  }
  const auto batches = Batches(primary_);
  EXPECT_EQ(batches[0].seqs, Range(0, 30));
  EXPECT_EQ(batches[1].seqs, Range(30, 15));
  for (const auto& batch : batches) {
    EXPECT_EQ(Occurrences(batch.json, kMaxText), batch.seqs.size());
    EXPECT_EQ(Occurrences(batch.json, kMinText), batch.seqs.size());
    for (const auto& name : batch.names) EXPECT_EQ(name, kName);
  }
}

TEST_F(AnalyticsSendTest, FallbackCollectorTakesTheBatchWhenThePrimaryDoesNotAnswer200) {
  struct Case {
    const char* why;
    int status;              // what the primary answers; 0: its port is closed
    std::string redirectTo;  // with status 302
  };
  const Case cases[] = {
      {"service unavailable", 503, ""},
      {"connection refused", 0, ""},
      {"redirect to a path that answers 200 (not followed for the verdict)", 302, "/ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HttpTestServer first;
    ASSERT_TRUE(first.Start());
    first.Handle("/collect", [&](const HttpRequestRecord&) {
      HttpReply reply;
      reply.status = c.status;
      if (!c.redirectTo.empty()) reply.headers.push_back("Location: " + c.redirectTo);
      return reply;
    });
    first.Serve("/ok", "fine");
    const std::string firstUrl = Url(first);
    if (c.status == 0) first.Stop();
    fallback_.ClearRecords();
    ASSERT_TRUE(SetUpClient({firstUrl, Url(fallback_)}));
    RecordEvents(0, 2);
    EXPECT_TRUE(AnalyticsClient::SendBatch());
    EXPECT_FALSE(AnalyticsClient::HasQueuedRecords());
    if (c.status != 0) {
      EXPECT_EQ(first.RequestCount("/collect"), 1);
    }
    const auto batches = Batches(fallback_);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].seqs, Range(0, 2));
    AnalyticsClient::Teardown();
  }
}

TEST_F(AnalyticsSendTest, BatchThatNoCollectorTookGoesBackInItsOrder) {
  primary_.Handle("/collect", [](const HttpRequestRecord&) { return Status(503); });
  fallback_.Handle("/collect", [](const HttpRequestRecord&) { return Status(500); });
  ASSERT_TRUE(SetUpClient({Url(primary_), Url(fallback_)}));
  RecordEvents(0, 40);
  EXPECT_FALSE(AnalyticsClient::SendBatch());
  EXPECT_EQ(primary_.RequestCount(), 1);
  EXPECT_EQ(fallback_.RequestCount(), 1);
  RecordEvents(40, 5);

  primary_.Handle("/collect", [](const HttpRequestRecord&) { return HttpReply{}; });
  primary_.ClearRecords();
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  const auto batches = Batches(primary_);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].seqs, Range(0, 30));
  EXPECT_EQ(batches[1].seqs, Range(30, 15));
}

TEST_F(AnalyticsSendTest, RecordsUnsentAtExitAreSentFirstByTheNextRun) {
  primary_.Handle("/collect", [](const HttpRequestRecord&) { return Status(503); });
  ASSERT_TRUE(SetUpClient({Url(primary_)}));
  RecordEvents(0, 3);
  EXPECT_FALSE(AnalyticsClient::SendBatch());
  AnalyticsClient::Teardown();
  EXPECT_FALSE(AnalyticsClient::HasQueuedRecords());
  std::string staged;
  ASSERT_TRUE(platform::ReadWholeFile(Utf8ToWide(stagingPath_), &staged));
  EXPECT_EQ(Occurrences(staged, "\n"), 3u);

  ASSERT_TRUE(SetUpClient({Url(fallback_)}));  // the next run
  RecordEvents(3, 1);
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  const auto batches = Batches(fallback_);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].seqs, Range(0, 4));
  EXPECT_FALSE(platform::FileExists(Utf8ToWide(stagingPath_)));
}

TEST_F(AnalyticsSendTest, SetupNeedsAUsableDistinctIdAndKeepsTheFirstInstance) {
  struct Case {
    std::string id;
    bool accepted;
  };
  const Case cases[] = {
      {"", false}, {std::string(256, 'x'), false}, {"{bad\xFF}", false}, {std::string(255, 'x'), true}};
  for (const auto& c : cases) {
    EXPECT_EQ(AnalyticsClient::Setup(stagingPath_, {Url(primary_)}, c.id), c.accepted) << c.id.size();
    AnalyticsClient::Teardown();
  }
  PropertiesNode none;
  EXPECT_FALSE(AnalyticsClient::RecordEvent("downloader_pop", none));  // no instance

  ASSERT_TRUE(SetUpClient({Url(primary_)}));
  ASSERT_TRUE(AnalyticsClient::Setup(stagingPath_, {Url(fallback_)}, "{other-G}"));
  RecordEvents(0, 1);
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  EXPECT_EQ(primary_.RequestCount(), 1);  // DecodeBatch checks the first distinct id
  EXPECT_EQ(Batches(primary_).size(), 1u);
}

}  // namespace
}  // namespace kiv_analytics
