// kiv-platform under input it must refuse, and across restarts: broken
// collector posts, an upload over the size bound, hostile text on the page,
// a command line that asks for a non-loopback address, and a second start
// that keeps the CA the installer trusts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/http_dns.h"
#include "engine/http_request.h"
#include "service/product_series.h"
#include "system/base64.h"
#include "system/deployment.h"
#include "system/text_convert.h"
#include "telemetry/batch_encoding.h"
#include "telemetry/collector_sender.h"
#include "tools/kiv_platform/platform_config.h"
#include "tools/kiv_platform/platform_options.h"
#include "tools/kiv_platform/platform_process_fixture.h"

namespace kiv_platform::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class PlatformHostileTest : public PlatformProcessTest {};

TEST_F(PlatformHostileTest, CollectorRefusesBodiesThatHoldNoBatch) {
  std::string gzipped;
  ASSERT_TRUE(kiv_analytics::GzipCompress("{\"not\":\"an array\"}", &gzipped));
  std::string truncated;
  ASSERT_TRUE(kiv_analytics::GzipCompress("[{}]", &truncated));
  truncated.resize(truncated.size() - 5);
  struct Case {
    const char* name;
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {"no field", "gzip=1", "no readable data_list field"},
      {"bad escape", "data_list=%G1&gzip=1", "no readable data_list field"},
      {"not Base64", "data_list=%21%21%21%21&gzip=1", "data_list is not Base64"},
      {"not gzip", "data_list=" + kiv_analytics::UrlEncode(Base64Encode("plain text")) + "&gzip=1",
       "data_list is not a gzip stream of at most 16 MiB"},
      {"cut gzip", "data_list=" + kiv_analytics::UrlEncode(Base64Encode(truncated)) + "&gzip=1",
       "data_list is not a gzip stream of at most 16 MiB"},
      {"not an array", "data_list=" + kiv_analytics::UrlEncode(Base64Encode(gzipped)) + "&gzip=1",
       "the batch is not a JSON array"},
  };
  kiv_analytics::CollectorSender sender({Origin() + "/collect?project=p"});
  for (const Case& c : cases) EXPECT_FALSE(sender.Send(c.body, {})) << c.name;
  auto lines = Lines("collector");
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(TextAt(lines[i].get(), "error"), cases[i].error) << cases[i].name;
}

TEST_F(PlatformHostileTest, CollectorKeepsValidRecordsAndCountsTheOthers) {
  const std::string valid =
      R"({"distinct_id":"{A-G}","event":"downloader_start","lib":{"$lib":"cpp","$lib_method":"code","$lib_version":"0.8"},"properties":{"n":1},"time":1765569600000,"type":"track"})";
  std::string bad = valid;
  bad.replace(bad.find("downloader_start"), 16, "9starts-badly");
  std::string form;
  ASSERT_TRUE(kiv_analytics::EncodeBatchForm("[" + valid + "," + bad + "]", &form));
  EXPECT_TRUE(kiv_analytics::CollectorSender({Origin() + "/collect?project=p"}).Send(form, {}));
  auto lines = Lines("collector");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(lines[0].get(), "records")), 1);
  const cJSON* refused = cJSON_GetObjectItemCaseSensitive(lines[0].get(), "refused");
  ASSERT_EQ(cJSON_GetArraySize(refused), 1);
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(refused, 0), "index")->valueint, 1);
}

TEST_F(PlatformHostileTest, UploadOverTheBoundIsRefusedAndNotStored) {
  ASSERT_TRUE(PostProductSeries("10527", "{S-G}"));  // a token for the upload
  std::string token;
  for (const JsonPtr& line : LinesAt("product", "/v1/product/series")) {
    token = TextAt(line.get(), "headers.Authorization");
  }
  int curl = -1;
  std::string answer = ns_VYN::CurlFormDataUpload(Origin() + "/v1/crm/ticket/file/upload", {"Authorization: " + token},
                                                  "big.log", std::string((17u << 20), 'x'), &curl);
  EXPECT_THAT(answer, Not(HasSubstr("\"code\":0")));
  EXPECT_TRUE(LinesAt("product", "/v1/crm/ticket/file/upload").empty());
  auto refused = LinesAt("refused", "/v1/crm/ticket/file/upload");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(refused[0].get(), "status")->valueint, 413);
  EXPECT_TRUE(std::filesystem::is_empty(data_ + "/uploads"));
}

TEST_F(PlatformHostileTest, PageShowsHostileTextEscaped) {
  ASSERT_TRUE(PostProductSeries("10527", "<script>alert(1)</script>"));
  int curl = -1;
  std::string page = ns_VYN::CurlRequest(ns_VYN::kCurlGet, Utf8ToWide(Origin() + "/"), {}, false, false, "", &curl);
  EXPECT_THAT(page, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_THAT(page, Not(HasSubstr("<script>")));
  EXPECT_THAT(page, HasSubstr("/v1/product/series"));
}

TEST_F(PlatformHostileTest, RestartKeepsTheCaAndTheServerCertificate) {
  const std::string ca = ReadHostFile(data_ + "/ca.pem");
  const std::string server = ReadHostFile(data_ + "/server.pem");
  ASSERT_THAT(ca, HasSubstr("BEGIN CERTIFICATE"));
  ASSERT_EQ(StopPlatform(), 0);
  ASSERT_TRUE(StartPlatform());
  EXPECT_EQ(ReadHostFile(data_ + "/ca.pem"), ca);
  EXPECT_EQ(ReadHostFile(data_ + "/server.pem"), server);
  // Still trusted through the CA file the installer was given before, under
  // every name the installer uses for it.
  EXPECT_TRUE(PostProductSeries("10527", "{R-G}"));
  for (const char* host : {"127.0.0.1", "127.0.0.2", "localhost"}) {
    int curl = -1;
    std::string page = ns_VYN::CurlRequest(
        ns_VYN::kCurlGet, Utf8ToWide("https://" + std::string(host) + ":" + std::to_string(port_) + "/web/license"), {},
        true, false, "", &curl);
    EXPECT_EQ(curl, 0) << host;
    EXPECT_THAT(page, HasSubstr("<h1>license</h1>")) << host;
  }
}

TEST_F(PlatformHostileTest, ServiceRequestsFailWithoutTheCa) {
  ns_VYN::SetServiceCaFile(data_ + "/server-key.pem");
  EXPECT_FALSE(PostProductSeries("10527", "{R-G}"));
  EXPECT_TRUE(Lines("product").empty());
}

// The program's defaults are where the installer's deployment sends its
// requests.
TEST(PlatformDefaults, AreTheInstallersDeployment) {
  const std::string port = std::to_string(kDefaultPort);
  EXPECT_EQ(deployment::kProductServicePrimaryHost, "127.0.0.1:" + port);
  EXPECT_EQ(deployment::kProductServiceFallbackHost, "localhost:" + port);
  EXPECT_EQ(deployment::kCollectorPort, ":" + port);
  EXPECT_EQ(deployment::kProductWebHost, Utf8ToWide("127.0.0.1:" + port));
  EXPECT_EQ(deployment::kDefaultServerHost, Utf8ToWide("https://127.0.0.1:" + port + "/platform/"));
  EXPECT_EQ(deployment::kHttpDnsPrimary, Utf8ToWide("https://127.0.0.1:" + port + "/httpdns"));
  EXPECT_EQ(deployment::kHttpDnsFallback, Utf8ToWide("https://127.0.0.2:" + port + "/httpdns-fallback"));
  EXPECT_EQ(PlatformOptions().bind, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
}

// The demo configuration reads, keeps the installer's accounts, and its
// package files are the ones the embedded product configuration names (and
// the .NET Framework installer's stand-in).
TEST(PlatformDefaults, DemoConfigurationServesTheEmbeddedProduct) {
  PlatformConfig config;
  std::string error;
  ASSERT_TRUE(LoadPlatformConfig(KIV_PLATFORM_DEMO_CONFIG, &config, &error)) << error;
  EXPECT_EQ(config.appKey, deployment::kAppKey);
  EXPECT_EQ(config.appSecret, deployment::kAppSecret);
  EXPECT_EQ(config.httpDns.secret, ns_VYN::RestoreAccountValue(deployment::kHttpDnsSecret));
  std::ifstream in(KIV_PRODUCT_XML);
  const std::string product((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(product, HasSubstr("<ProductID>" + config.productId + "</ProductID>"));
  EXPECT_THAT(product, HasSubstr("<AppID>" + config.appId + "</AppID>"));
  EXPECT_THAT(product, HasSubstr("<Channel>" + config.channel + "</Channel>"));
  std::vector<PackageRef> packages = config.packages;
  for (const BindProduct& bind : config.bind)
    packages.insert(packages.end(), bind.packages.begin(), bind.packages.end());
  ASSERT_EQ(packages.size(), 5u);
  for (const PackageRef& package : packages) {
    // The .NET Framework installer's stand-in comes with the runtime's own
    // requirement, which replaces the embedded one.
    if (package.element == "netfxlite_url") continue;
    EXPECT_THAT(product, HasSubstr("http://127.0.0.1:" + std::to_string(kDefaultPackagePort) + "/packages/" +
                                   package.file + "]]>"));
  }
}

TEST(PlatformCommandLine, RefusesWhatItCanNotServeSafely) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bind", "0.0.0.0"}, "loopback addresses (127.x.y.z) only, not \"0.0.0.0\""},
      {{"--bind", "127.0.0.1,192.168.1.1"}, "not \"192.168.1.1\""},
      {{"--bind", "127.0.0.256"}, "not \"127.0.0.256\""},
      {{"--port", "70000"}, "--port takes a port number"},
      {{"--package-port"}, "--package-port needs a value"},
      {{"--verbose", "1"}, "unknown option \"--verbose\""},
      {{"--config", "/nonexistent/platform.json", "--port", "0"}, "can not read /nonexistent/platform.json"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunToExit(KIV_PLATFORM_PROGRAM, c.args, {}, &output), 1) << c.message;
    EXPECT_THAT(output, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace kiv_platform::testing
