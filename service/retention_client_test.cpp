// The retention client against the product service on loopback: the query,
// the apply and their token requests as the server received them, which
// answers give an offer, and what an apply reports back.
#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/scratch_fixture.h"
#include "service/retention_client.h"
#include "service/service_servers_fixture.h"
#include "system/deployment.h"
#include "service/service_envelope.h"
#include "service/service_hosts.h"
#include "service/service_token.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

namespace {

using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;
using ::testing::HasSubstr;

const std::string kTokenPath = "/v3/user/client/token";
const std::string kRecoveryPath = "/v1/product/downloader/recovery";
// The client sign sent as X-Client-Sn. It is one fixed value so that headers can be compared
// exactly.
const std::string kSign = "{1b4e28ba-2fa1-41d2-883f-0016d3cca427G}";
// The token the primary host hands out; every call under test is then expected to send "Bearer
// rt-1".
const std::string kToken = R"({"code":0,"data":{"access_token":"rt-1"}})";
// The content holds non-ASCII text to show that the UTF-8 string is kept byte for byte.
const std::string kOffer =
    R"({"code":0,"data":{"id":123,"type":2,"tips":{"title":"A gift","content":"One year, free – für dich"}}})";

class RetentionClientTest : public ServiceServersTest {
 protected:
  void SetUp() override {
    ServiceServersTest::SetUp();
    // Served for every test, so each Query and apply can fetch its token before its own request.
    primary_.Serve(kTokenPath, kToken);
  }
  void TearDown() override {
    // Nothing may reach the fallback host, whatever answers a test served.
    EXPECT_EQ(fallback_.RequestCount(), 0) << "the retention client asks the primary host only";
    ServiceServersTest::TearDown();
  }
  // Checks the identification headers that AddHeaders adds, looked up under lower-case names. The
  // product id matches what these tests pass, and the language is the client's default.
  static void ExpectIdentity(const HttpRequestRecord& request, const std::string& productVersion) {
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.headers.at("x-client-sn"), kSign);
    EXPECT_EQ(request.headers.at("x-client-type"), "1");
    EXPECT_EQ(request.headers.at("x-app-key"), deployment::kAppKey);
    EXPECT_EQ(request.headers.at("x-prod-id"), "10527");
    EXPECT_EQ(request.headers.at("x-lang"), "zh-cn");
    EXPECT_EQ(request.headers.at("x-prod-ver"), productVersion);
  }

  CRetentionClient client_;
};

TEST_F(RetentionClientTest, QueryKeepsTheOfferAndApplyNamesIt) {
  primary_.Serve(kRecoveryPath, kOffer);
  primary_.Serve(kRecoveryPath + "/123/apply", R"({"code":0,"data":{}})");

  ASSERT_TRUE(client_.Query(10527, "", kSign, "1.0.3"));
  EXPECT_EQ(client_.GetOfferType(), CRetentionClient::kFreeMembership);
  EXPECT_EQ(client_.GetOfferId(), 123);
  EXPECT_EQ(client_.GetOfferTitle(), "A gift");
  EXPECT_EQ(client_.GetOfferContent(), "One year, free – für dich");
  EXPECT_EQ(client_.ApplyRetentionOffer("me@example.test"), 0);

  std::vector<HttpRequestRecord> requests = primary_.Requests();
  // Each call fetches its own token first, so the order is token, query, token, apply.
  ASSERT_EQ(requests.size(), 4u);
  // Requests 0 and 2 are the token requests; they go out with no Authorization header.
  for (size_t token : {0u, 2u}) {
    EXPECT_EQ(requests[token].method, "POST");
    EXPECT_EQ(requests[token].target, kTokenPath);
    EXPECT_EQ(requests[token].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[token].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[token].body, ClientCredentialsBody());
    ExpectIdentity(requests[token], "4.0.5.0");
  }
  const HttpRequestRecord& query = requests[1];
  EXPECT_EQ(query.method, "GET");
  EXPECT_EQ(query.target, kRecoveryPath + "?version=1.0.3");
  EXPECT_EQ(query.headers.at("authorization"), "Bearer rt-1");
  ExpectIdentity(query, "4.0.5.0");
  const HttpRequestRecord& apply = requests[3];
  EXPECT_EQ(apply.method, "POST");
  EXPECT_EQ(apply.target, kRecoveryPath + "/123/apply");
  EXPECT_EQ(apply.headers.at("authorization"), "Bearer rt-1");
  EXPECT_EQ(apply.headers.at("content-type"), "application/json");
  EXPECT_EQ(apply.body, R"({"email":"me@example.test"})");
  ExpectIdentity(apply, "4.0.5.0");
  EXPECT_THAT(LogText(), HasSubstr("[INFO] apply auth success."));
  EXPECT_THAT(LogText(), HasSubstr("[INFO] x-lang=[zh-cn]"));
}

TEST_F(RetentionClientTest, WhichQueryAnswersGiveAnOffer) {
  struct Case {
    const char* what;
    std::string answer;
    bool ok;
    int type;
    int64_t id;
    std::string title;
    int loggedCode;
  };
  // A rejected id keeps nothing, not even the type beside it. Missing or non-object data logs code
  // 0, and non-JSON logs -1.
  const std::vector<Case> cases = {
      {"no data", R"({"code":0})", false, 0, 0, "", 0},
      {"data not an object", R"({"code":0,"data":[1]})", false, 0, 0, "", 0},
      {"service error", R"({"code":5,"msg":"no"})", false, 0, 0, "", 5},
      {"not JSON", "<html>gateway</html>", false, 0, 0, "", -1},
      {"type only", R"({"code":0,"data":{"type":1}})", true, 1, 0, "", 0},
      {"64-bit id", R"({"code":0,"data":{"id":4503599627370497,"type":2}})", true, 2, 4503599627370497, "", 0},
      {"id beyond exact numbers", R"({"code":0,"data":{"id":9007199254740993,"type":2}})", false, 0, 0, "", 0},
      {"id as text", R"({"code":0,"data":{"id":"12","type":2}})", false, 0, 0, "", 0},
      {"tips without content", R"({"code":0,"data":{"type":2,"tips":{"title":"T"}}})", true, 2, 0, "T", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh client per case starts from the defaults, so the expected type and id show exactly
    // what that answer kept.
    CRetentionClient client;
    primary_.Serve(kRecoveryPath, c.answer);
    // Only log text written during this case is searched.
    size_t logBefore = LogText().size();
    EXPECT_EQ(client.Query(10527, "5.2.1", kSign, "1.0.3"), c.ok);
    EXPECT_EQ(client.GetOfferType(), c.type);
    EXPECT_EQ(client.GetOfferId(), c.id);
    EXPECT_EQ(client.GetOfferTitle(), c.title);
    EXPECT_EQ(client.GetOfferContent(), "");
    // A non-empty product version is sent as given, not replaced by the default.
    EXPECT_EQ(primary_.Requests().back().headers.at("x-prod-ver"), "5.2.1");
    if (!c.ok) {
      EXPECT_THAT(LogText().substr(logBefore),
                  HasSubstr("[ERROR] query retention strategy failed! err=[" + std::to_string(c.loggedCode) + "]."));
    }
  }
  // A later answer overwrites only the members it carries.
  primary_.Serve(kRecoveryPath, kOffer);
  ASSERT_TRUE(client_.Query(10527, "", kSign, "1.0.3"));
  primary_.Serve(kRecoveryPath, R"({"code":0,"data":{"type":1}})");
  // The second answer carries only a type, so the id and title from the first answer stay.
  ASSERT_TRUE(client_.Query(10527, "", kSign, "1.0.3"));
  EXPECT_EQ(client_.GetOfferType(), CRetentionClient::kProductValue);
  EXPECT_EQ(client_.GetOfferId(), 123);
  EXPECT_EQ(client_.GetOfferTitle(), "A gift");
}

TEST_F(RetentionClientTest, ApplyReportsTheServiceCode) {
  primary_.Serve(kRecoveryPath, R"({"code":0,"data":{"id":77,"type":2}})");
  ASSERT_TRUE(client_.Query(10527, "", kSign, "1.0.3"));
  const std::string applyPath = kRecoveryPath + "/77/apply";

  primary_.Serve(applyPath, R"({"code":366001,"msg":"already received"})");
  // A non-zero service code is returned as is and logged together with the service's message.
  EXPECT_EQ(client_.ApplyRetentionOffer("me@example.test"), CRetentionClient::kAlreadyReceived);
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] apply auth failed! err=[366001][already received]."));

  primary_.Serve(applyPath, "<html>502</html>");
  // An answer that is not JSON gives -1.
  EXPECT_EQ(client_.ApplyRetentionOffer("me@example.test"), -1);

  // An address is a JSON text whatever it holds.
  primary_.Serve(applyPath, R"({"code":0})");
  EXPECT_EQ(client_.ApplyRetentionOffer("a\"b@x.test\\"), 0);
  // The body is parsed back to show that the quote and backslash arrived escaped and intact.
  JsonPtr body(cJSON_Parse(primary_.Requests().back().body.c_str()));
  ASSERT_TRUE(cJSON_IsString(cJSON_GetObjectItem(body.get(), "email")));
  EXPECT_STREQ(cJSON_GetObjectItem(body.get(), "email")->valuestring, "a\"b@x.test\\");

  // A failed token still lets the apply go out, with nothing after "Bearer".
  primary_.Serve(kTokenPath, R"({"code":401})");
  primary_.Serve(applyPath, R"({"code":401,"msg":"unauthorized"})");
  // The failed token does not stop the apply; the service's 401 is what comes back.
  EXPECT_EQ(client_.ApplyRetentionOffer("me@example.test"), 401);
  // With an empty token, the header arrives as just "Bearer".
  EXPECT_EQ(primary_.Requests().back().headers.at("authorization"), "Bearer");
}

// The window reads the offer on its own thread while the prepare thread
// queries it and a detached thread applies for it (run under TSan).
TEST_F(RetentionClientTest, TheOfferIsReadWhileAnotherThreadQueriesAndApplies) {
  primary_.Serve(kRecoveryPath, kOffer);
  primary_.Serve(kRecoveryPath + "/123/apply", R"({"code":0})");
  std::atomic<bool> done{false};
  // A plain int is enough here because it is written before done is set and read only after join.
  int applied = -1;
  std::thread worker([&] {
    if (client_.Query(10527, "", kSign, "1.0.3")) applied = client_.ApplyRetentionOffer("me@example.test");
    // done is atomic so that the reading loop sees the worker finish.
    done = true;
  });
  int reads = 0;
  // Each read may see either the defaults or the finished offer, and nothing in between.
  while (!done) {
    int type = client_.GetOfferType();
    std::string title = client_.GetOfferTitle();
    EXPECT_TRUE(type == CRetentionClient::kNoOffer || type == CRetentionClient::kFreeMembership) << type;
    EXPECT_TRUE(title.empty() || title == "A gift") << title;
    ++reads;
  }
  worker.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(client_.GetOfferTitle(), "A gift");
}

}  // namespace
