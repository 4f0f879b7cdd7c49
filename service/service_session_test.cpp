// The service session against two real HTTP servers on loopback, one for
// each host: what each request carries as the server received it, when the
// call moves to the fallback host, and what a failed or hostile token does.
#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "service/product_series.h"
#include "system/deployment.h"
#include "service/service_servers_fixture.h"
#include "service/service_envelope.h"
#include "service/service_hosts.h"
#include "service/service_post.h"
#include "service/service_token.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

namespace {

using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kTokenPath = "/v3/user/client/token";
const std::string kSeriesPath = "/v1/product/series";
const std::string kSign = "{1b4e28ba-2fa1-41d2-883f-0016d3cca427G}";
const std::string kOk = R"({"code":0,"data":{}})";

std::string TokenAnswer(const std::string& token) { return R"({"code":0,"data":{"access_token":")" + token + R"("}})"; }

class ServiceSessionTest : public ServiceServersTest {};

TEST_F(ServiceSessionTest, ProductSeriesFetchesATokenAndPostsTheIdAsANumber) {
  primary_.Serve(kTokenPath, TokenAnswer("eyJhbGciOi.J9-x_y~z+/=="));
  primary_.Serve(kSeriesPath, kOk);

  EXPECT_TRUE(PostProductSeries("8998", kSign));

  std::vector<HttpRequestRecord> requests = primary_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const HttpRequestRecord& token = requests[0];
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.version, "HTTP/1.0");
  EXPECT_EQ(token.target, kTokenPath);
  EXPECT_EQ(token.body,
            std::string("{\"grant_type\":\"client_credentials\",\"app_secret\":\"") + deployment::kAppSecret + "\"}");
  EXPECT_EQ(OwnHeaderNames(token), (std::set<std::string>{"x-client-type", "content-type", "x-app-key", "x-client-sn",
                                                          "x-prod-id", "x-prod-ver"}));
  EXPECT_EQ(token.headers.at("x-client-type"), "1");
  EXPECT_EQ(token.headers.at("content-type"), "application/json");
  EXPECT_EQ(token.headers.at("x-app-key"), deployment::kAppKey);
  EXPECT_EQ(token.headers.at("x-client-sn"), kSign);
  EXPECT_EQ(token.headers.at("x-prod-id"), "8998");
  EXPECT_EQ(token.headers.at("x-prod-ver"), "1.1.1");

  const HttpRequestRecord& series = requests[1];
  EXPECT_EQ(series.method, "POST");
  EXPECT_EQ(series.version, "HTTP/1.0");
  EXPECT_EQ(series.target, kSeriesPath);
  EXPECT_EQ(OwnHeaderNames(series), (std::set<std::string>{"content-type", "authorization"}));
  EXPECT_EQ(series.headers.at("authorization"), "Bearer eyJhbGciOi.J9-x_y~z+/==");
  EXPECT_EQ(series.headers.at("content-type"), "application/json");
  EXPECT_EQ(series.body, "{\"product_id\":8998, \"client_sign\":\"" + kSign + "\"}");
  JsonPtr body(cJSON_Parse(series.body.c_str()));
  ASSERT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(body.get(), "product_id")));
  EXPECT_EQ(cJSON_GetObjectItem(body.get(), "product_id")->valueint, 8998);

  EXPECT_EQ(fallback_.RequestCount(), 0) << "a successful primary leaves the fallback host alone";
  EXPECT_THAT(LogText(), HasSubstr("[INFO] post info ok."));
}

TEST_F(ServiceSessionTest, ProductSeriesBodyStaysJsonWhateverTheValues) {
  struct Case {
    std::string productId;
    std::string clientSign;
    bool sent;
    std::string sentId;
  };
  const std::vector<Case> cases = {
      {"008998", kSign, true, "8998"},
      {"0", kSign, true, "0"},
      {"89a8", kSign, false, ""},
      {"", kSign, false, ""},
      {"-5", kSign, false, ""},
      {"1234567890123456", kSign, false, ""},  // beyond what a JSON number keeps exactly
      {"8998", "{sign\", \"product_id\":\"x}", true, "8998"},
      {"8998", "back\\slash\nline", true, "8998"},
      {"8998", "{sign}\r\nX-Evil: 1", true, "8998"},
  };
  primary_.Serve(kTokenPath, TokenAnswer("t"));
  primary_.Serve(kSeriesPath, kOk);
  for (const Case& c : cases) {
    primary_.ClearRecords();
    EXPECT_EQ(PostProductSeries(c.productId, c.clientSign), c.sent) << c.productId;
    if (!c.sent) {
      EXPECT_EQ(primary_.RequestCount(), 0) << c.productId;
      continue;
    }
    ASSERT_EQ(primary_.RequestCount(kSeriesPath), 1) << c.productId;
    for (const HttpRequestRecord& request : primary_.Requests()) {
      EXPECT_EQ(request.headers.count("x-evil"), 0u) << "a header line smuggled in by the client sign";
    }
    JsonPtr body(cJSON_Parse(primary_.Requests().back().body.c_str()));
    ASSERT_TRUE(body) << primary_.Requests().back().body;
    EXPECT_EQ(cJSON_GetArraySize(body.get()), 2);
    const cJSON* id = cJSON_GetObjectItem(body.get(), "product_id");
    ASSERT_TRUE(cJSON_IsNumber(id));
    EXPECT_EQ(std::to_string(static_cast<long long>(id->valuedouble)), c.sentId);
    const cJSON* sign = cJSON_GetObjectItem(body.get(), "client_sign");
    ASSERT_TRUE(cJSON_IsString(sign));
    EXPECT_EQ(sign->valuestring, c.clientSign);
  }
}

// Every way the primary can fail moves the call, unchanged, to the fallback
// host exactly once; the fallback's answer is the result whatever it holds.
TEST_F(ServiceSessionTest, AFailedPrimaryRepeatsTheSameRequestOnTheFallbackOnce) {
  struct Case {
    const char* what;
    bool refuse;
    std::string primaryAnswer;
    int primaryStatus;
  };
  const std::vector<Case> cases = {
      {"refused connection", true, "", 200},
      {"service error 401", false, R"({"code":401,"msg":"unauthorized"})", 200},
      {"envelope without code", false, R"({"data":{"access_token":"t"}})", 200},
      {"HTML error page", false, "<html><body>502 Bad Gateway</body></html>", 502},
  };
  const std::string fallbackAnswer = R"({"code":7,"msg":"fallback says no"})";
  const std::vector<std::string> headers = {"Authorization: Bearer abc", "Content-Type: application/json",
                                            "X-Lang: en-us"};
  const std::string body = R"({"client_sign":"s","pid":14424})";
  fallback_.Serve("/v1/product/logs/whitelist", fallbackAnswer);
  for (const Case& c : cases) {
    for (bool json : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (json ? " (ServicePostJson)" : " (ServicePostQuiet)"));
      primary_.ClearRecords();
      fallback_.ClearRecords();
      primary_.Handle("/v1/product/logs/whitelist", [&](const HttpRequestRecord&) {
        HttpReply reply;
        reply.status = c.primaryStatus;
        reply.body = c.primaryAnswer;
        return reply;
      });
      SetServiceBases({c.refuse ? RefusingBase() : primary_.Url(""), fallback_.Url("")});
      size_t logBefore = LogText().size();

      std::string answer = json ? ServicePostJson("/v1/product/logs/whitelist", headers, body)
                                : ServicePostQuiet("/v1/product/logs/whitelist", headers, body);

      EXPECT_EQ(answer, fallbackAnswer);
      EXPECT_EQ(primary_.RequestCount(), c.refuse ? 0 : 1);
      ASSERT_EQ(fallback_.RequestCount(), 1);
      const HttpRequestRecord repeated = fallback_.Requests()[0];
      EXPECT_EQ(repeated.target, "/v1/product/logs/whitelist");
      EXPECT_EQ(repeated.body, body);
      EXPECT_EQ(repeated.headers.at("authorization"), "Bearer abc");
      EXPECT_EQ(repeated.headers.at("x-lang"), "en-us");
      if (!c.refuse) {  // the same header lines but the host's own name
        auto first = primary_.Requests()[0].headers, second = repeated.headers;
        first.erase("host");
        second.erase("host");
        EXPECT_EQ(first, second);
      }
      std::string logged = LogText().substr(logBefore);
      if (json) {
        EXPECT_THAT(logged, HasSubstr("[WARN] switch host domain."));
      } else {
        EXPECT_THAT(logged, Not(HasSubstr("switch host domain")));
      }
    }
  }
}

TEST_F(ServiceSessionTest, TokenFailureGivesAnEmptyTokenAndTheCallStillGoesOut) {
  // Both hosts answer an error: one attempt each, the empty token, the answer logged.
  primary_.Serve(kTokenPath, R"({"code":401,"msg":"bad secret"})");
  fallback_.Serve(kTokenPath, R"({"code":401,"msg":"bad secret"})");
  fallback_.Serve(kSeriesPath, R"({"code":401,"msg":"no token"})");
  EXPECT_EQ(GetServiceToken("14424", kSign, "1.0.3"), "");
  EXPECT_EQ(primary_.RequestCount(kTokenPath), 1);
  EXPECT_EQ(fallback_.RequestCount(kTokenPath), 1);
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] get token failed! result=[{\"code\":401,\"msg\":\"bad secret\"}]."));

  // The series call is still made, with nothing after "Bearer ", and fails.
  EXPECT_FALSE(PostProductSeries("8998", kSign));
  ASSERT_EQ(fallback_.RequestCount(kSeriesPath), 1);
  EXPECT_EQ(fallback_.Requests().back().headers.at("authorization"), "Bearer");
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] post info failed! result=[{\"code\":401,\"msg\":\"no token\"}]."));

  // Neither host reachable: empty token, the empty answer logged.
  SetServiceBases({RefusingBase(), RefusingBase()});
  EXPECT_EQ(GetServiceToken("14424", kSign, "1.0.3"), "");
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] get token failed! result=[]."));
}

// The token becomes a header line of later requests: only a plain bearer
// token is taken, so the service can never add headers of its own.
TEST_F(ServiceSessionTest, OnlyAPlainTokenIsTaken) {
  struct Case {
    std::string dataJson;
    std::string token;
  };
  const std::vector<Case> cases = {
      {R"({"access_token":"a-b.c_d~e+f/g=="})", "a-b.c_d~e+f/g=="},
      {R"({"access_token":"abc\r\nX-Evil: 1"})", ""},
      {R"({"access_token":"abc\nX-Evil: 1"})", ""},
      {R"({"access_token":"two words"})", ""},
      {R"({"access_token":"=="})", ""},
      {R"({"access_token":")" + std::string(5000, 'a') + R"("})", ""},
      {R"({"access_token":42})", ""},
      {R"({})", ""},
      {R"("not an object")", ""},
  };
  for (const Case& c : cases) {
    primary_.Serve(kTokenPath, R"({"code":0,"data":)" + c.dataJson + "}");
    EXPECT_EQ(GetServiceToken("1", kSign, "1"), c.token) << c.dataJson;
  }
  primary_.Serve(kTokenPath, TokenAnswer("abc\\r\\nX-Evil: 1"));
  primary_.Serve(kSeriesPath, kOk);
  EXPECT_TRUE(PostProductSeries("8998", kSign));
  const HttpRequestRecord series = primary_.Requests().back();
  EXPECT_EQ(series.headers.count("x-evil"), 0u);
  EXPECT_EQ(series.headers.at("authorization"), "Bearer");
  EXPECT_EQ(fallback_.RequestCount(), 0);
}

}  // namespace
