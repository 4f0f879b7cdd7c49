// The installer's own clients against the real kiv-platform program: each
// call succeeds, and what the program stored shows what it received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "config/product_config.h"
#include "config/server_xml.h"
#include "engine/http_dns.h"
#include "engine/http_request.h"
#include "engine/md5.h"
#include "platform/files.h"
#include "service/log_reporter.h"
#include "service/product_series.h"
#include "service/retention_client.h"
#include "service/support_reporter.h"
#include "system/client_sign.h"
#include "system/text_convert.h"
#include "telemetry/analytics_client.h"
#include "telemetry/run_stats.h"
#include "telemetry/track_id.h"
#include "tools/kiv_platform/package_digests.h"
#include "tools/kiv_platform/platform_process_fixture.h"

namespace kiv_platform::testing {
namespace {

using ::testing::HasSubstr;

class PlatformClientsTest : public PlatformProcessTest {
 protected:
  std::string Sign() { return WideToUtf8(GetClientSign(L"Tarnwick")); }
  std::string Md5Of(const std::string& file) { return FileMd5(folder_ + "/" + file); }
};

// Bearer tokens that the token call handed out, in order.
std::vector<std::string> IssuedTokens(const std::vector<JsonPtr>& productLines) {
  // Only the count matters: each token answer with answer_code 0 adds the same placeholder, so
  // callers compare only sizes or emptiness.
  std::vector<std::string> tokens;
  for (const JsonPtr& line : productLines) {
    if (TextAt(line.get(), "path") == "/v3/user/client/token") {
      const cJSON* code = cJSON_GetObjectItemCaseSensitive(line.get(), "answer_code");
      if (cJSON_IsNumber(code) && code->valueint == 0) tokens.push_back("issued");
    }
  }
  return tokens;
}

// A single product-series post must first get a token and then send the series with a Bearer
// header; one issued token in the store shows the series call did not ask for a second one.
TEST_F(PlatformClientsTest, ProductSeriesGetsATokenAndIsStoredWithItsNumberAndSign) {
  ASSERT_TRUE(PostProductSeries("10527", Sign()));
  auto tokenLines = LinesAt("product", "/v3/user/client/token");
  ASSERT_EQ(tokenLines.size(), 1u);
  EXPECT_EQ(TextAt(tokenLines[0].get(), "headers.X-App-Key"), "a3227a6fb9bbe249e99b454f.test");
  EXPECT_EQ(TextAt(tokenLines[0].get(), "headers.X-Prod-Ver"), "1.1.1");
  EXPECT_EQ(TextAt(tokenLines[0].get(), "client"), Sign());
  auto series = LinesAt("product", "/v1/product/series");
  ASSERT_EQ(series.size(), 1u);
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(series[0].get(), "body");
  const cJSON* productId = cJSON_GetObjectItemCaseSensitive(body, "product_id");
  ASSERT_TRUE(cJSON_IsNumber(productId));
  EXPECT_EQ(productId->valueint, 10527);
  EXPECT_EQ(TextAt(body, "client_sign"), Sign());
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(series[0].get(), "answer_code")->valueint, 0);
  EXPECT_THAT(TextAt(series[0].get(), "headers.Authorization"), ::testing::StartsWith("Bearer "));
  EXPECT_EQ(IssuedTokens(Lines("product")).size(), 1u);
}

TEST_F(PlatformClientsTest, CallsWithoutAnIssuedTokenOrWithoutTheSecretAreRefused) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> headers;
    std::string body;
  };
  // Each case sends a hand-made request that must fail: a token never issued, no Authorization
  // header at all, the token call with a wrong secret, and the token call with an unknown key.
  const Case cases[] = {
      {"made-up token",
       "/v1/product/series",
       {"Authorization: Bearer 0123abcd", "Content-Type: application/json"},
       R"({"product_id":1,"client_sign":"x"})"},
      {"no token",
       "/v1/product/logs/whitelist",
       {"Content-Type: application/json"},
       R"({"client_sign":"x","pid":1,"version":"1"})"},
      {"wrong secret",
       "/v3/user/client/token",
       {"X-App-Key: a3227a6fb9bbe249e99b454f.test"},
       R"({"grant_type":"client_credentials","app_secret":"guess"})"},
      {"wrong key",
       "/v3/user/client/token",
       {"X-App-Key: other"},
       R"({"grant_type":"client_credentials","app_secret":"Lw7hRt2nXe5kVb8qZs3dMf6gJc9pYa4uNi"})"},
  };
  for (const Case& c : cases) {
    int curl = -1;
    std::string answer =
        ns_VYN::CurlRequest(ns_VYN::kCurlPost, Utf8ToWide(Origin() + c.path), c.headers, true, false, c.body, &curl);
    // The transfer itself must succeed (curl code 0) while the answer body carries code 401, so a
    // refusal is told apart from a dead connection.
    EXPECT_EQ(curl, 0) << c.name;
    EXPECT_THAT(answer, HasSubstr("\"code\":401")) << c.name;
  }
  // None of the four calls, including the two token calls, may leave a token answer with code 0 in
  // the store.
  EXPECT_TRUE(IssuedTokens(Lines("product")).empty());
}

TEST_F(PlatformClientsTest, LogReportUploadsTheLogAndReportsIt) {
  LogUploadScope scope;
  scope.logFolder = Scratch();
  const std::string log = "[2026-12-12 20:00:00] 1 - [ERROR] download failed.\n";
  // The log file goes into the scratch folder named as the upload scope's log folder, which is
  // where the reporter picks it up.
  ASSERT_TRUE(platform::WriteWholeFile(Scratch() + L"twKIV.log", log));
  CLogReporter reporter;
  reporter.SetUploadScope(scope);
  reporter.SetRemark("download err=3");
  ASSERT_TRUE(reporter.SendLogs(L""));

  auto uploads = LinesAt("product", "/v1/product/downloader/upload-log-file");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(TextAt(uploads[0].get(), "upload.file_name"), "twKIV.log");
  // Reading back the host's stored copy of the upload proves the log bytes arrived unchanged, not
  // just the file name.
  EXPECT_EQ(ReadHostFile(TextAt(uploads[0].get(), "upload.stored")), log);
  EXPECT_EQ(TextAt(uploads[0].get(), "headers.X-Lang"), "en-us");
  EXPECT_EQ(TextAt(uploads[0].get(), "client"), WideToUtf8(GetClientSign(L"Tarnwick")));
  // The report is preceded by exactly one whitelist query; the report's body must then name the
  // uploaded file and carry the remark unchanged.
  ASSERT_EQ(LinesAt("product", "/v1/product/logs/whitelist").size(), 1u);
  auto reports = LinesAt("product", "/v1/product/logs/report");
  ASSERT_EQ(reports.size(), 1u);
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(reports[0].get(), "body");
  EXPECT_EQ(TextAt(body, "remark"), "download err=3");
  const cJSON* files = cJSON_GetObjectItemCaseSensitive(body, "files");
  ASSERT_EQ(cJSON_GetArraySize(files), 1);
  EXPECT_EQ(TextAt(cJSON_GetArrayItem(files, 0), "file_name"), "twKIV.log");
}

TEST_F(PlatformClientsTest, SupportTicketCarriesTheContactAndTheUploadedAttachment) {
  LogUploadScope scope;
  scope.logFolder = Scratch();
  ASSERT_TRUE(platform::WriteWholeFile(Scratch() + L"twKIV.log", "log text\n"));
  CSupportReporter reporter;
  reporter.SetUploadScope(scope);
  reporter.SetProductId("10527");
  reporter.SetProductVersion("4.2.0.17");
  // The third argument becomes the ticket's email, and the ticket's contact_type is expected to be
  // "email".
  reporter.SetContact(L"KIV Install Failed", L"Der Download brach ab.", L"user@example.test");
  ASSERT_TRUE(reporter.SendLogs(L""));

  // The attachment is uploaded by a separate call first, then referenced by the ticket as a
  // one-element attachment array.
  ASSERT_EQ(LinesAt("product", "/v1/crm/ticket/file/upload").size(), 1u);
  auto tickets = LinesAt("product", "/v1/support/tickets");
  ASSERT_EQ(tickets.size(), 1u);
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(tickets[0].get(), "body");
  EXPECT_EQ(TextAt(body, "contact_type"), "email");
  EXPECT_EQ(TextAt(body, "email"), "user@example.test");
  EXPECT_EQ(TextAt(body, "contents"), "Der Download brach ab.");
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(body, "product_id")->valueint, 10527);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(body, "attachment")), 1);
}

TEST_F(PlatformClientsTest, RetentionOfferIsQueriedAndAppliedOncePerAddress) {
  CRetentionClient client;
  ASSERT_TRUE(client.Query(10527, "4.2.0.17", Sign(), "1.0.3"));
  EXPECT_EQ(client.GetOfferType(), 2);
  EXPECT_EQ(client.GetOfferId(), 123);
  EXPECT_EQ(client.GetOfferTitle(), "A free month");
  // Applying twice with the same address: the first answer is 0, the second kAlreadyReceived.
  EXPECT_EQ(client.ApplyRetentionOffer("user@example.test"), 0);
  EXPECT_EQ(client.ApplyRetentionOffer("user@example.test"), CRetentionClient::kAlreadyReceived);

  auto queries = LinesAt("product", "/v1/product/downloader/recovery");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(TextAt(queries[0].get(), "query.version"), "1.0.3");
  EXPECT_EQ(TextAt(queries[0].get(), "headers.X-Lang"), "zh-cn");
  auto applies = LinesAt("product", "/v1/product/downloader/recovery/123/apply");
  // Both apply calls reached the host and were stored, so the second refusal came from the host's
  // answer and not from the client skipping the call.
  ASSERT_EQ(applies.size(), 2u);
  EXPECT_EQ(TextAt(applies[0].get(), "body.email"), "user@example.test");
}

TEST_F(PlatformClientsTest, AnalyticsBatchIsDecodedRecordByRecord) {
  using kiv_analytics::AnalyticsClient;
  std::string staging = WideToUtf8(Scratch()) + "kiv_analytics";
  // The collector origin uses the second loopback address, so the batch is sent to a host other
  // than 127.0.0.1.
  ASSERT_TRUE(AnalyticsClient::Setup(staging, {Origin("127.0.0.2") + "/collect?project=kiv_test"}, "{5D9E-G}"));
  kiv_analytics::PropertiesNode first, second;
  first.PutInt("big", 9007199254740993LL);
  // Non-ASCII text and embedded quotes check that the batch's encoding and the host's decoding
  // round-trip the string exactly.
  first.PutString("text", "Grüße, 日本語 \"quoted\"");
  second.PutBool("ok", true);
  ASSERT_TRUE(AnalyticsClient::RecordEvent("downloader_start", first));
  ASSERT_TRUE(AnalyticsClient::RecordEvent("downloader_end", second));
  EXPECT_TRUE(AnalyticsClient::SendBatch());
  AnalyticsClient::Teardown();

  auto lines = Lines("collector");
  ASSERT_EQ(lines.size(), 1u);
  // The client field must equal the identifier passed to Setup.
  EXPECT_EQ(TextAt(lines[0].get(), "client"), "{5D9E-G}");
  EXPECT_EQ(TextAt(lines[0].get(), "query.project"), "kiv_test");
  const cJSON* records = cJSON_GetObjectItemCaseSensitive(lines[0].get(), "records");
  ASSERT_EQ(cJSON_GetArraySize(records), 2);
  // An empty refused list means every record in the batch was decoded; the two records must also
  // keep their sending order.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(lines[0].get(), "refused")), 0);
  EXPECT_EQ(TextAt(cJSON_GetArrayItem(records, 0), "event"), "downloader_start");
  EXPECT_EQ(TextAt(cJSON_GetArrayItem(records, 0), "properties.text"), "Grüße, 日本語 \"quoted\"");
  EXPECT_EQ(TextAt(cJSON_GetArrayItem(records, 1), "event"), "downloader_end");
  // The 64-bit number is kept digit for digit (a double would make it ...992).
  EXPECT_THAT(ReadHostFile(data_ + "/received/collector.jsonl"), HasSubstr("\"big\":9007199254740993"));
}

TEST_F(PlatformClientsTest, RunStatisticsReportAndTrackingIdAreStored) {
  SetProductWebOrigin(Utf8ToWide(Origin()));
  std::wstring trackId = FetchTrackId(L"10527");
  // The origin is cleared before the first assertion, so an early ASSERT return cannot leave it
  // set.
  SetProductWebOrigin(L"");
  ASSERT_FALSE(trackId.empty());
  auto tracks = LinesAt("platform", "/api/v1/prodweb/trk");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(TextAt(tracks[0].get(), "track_id"), WideToUtf8(trackId));
  EXPECT_EQ(TextAt(tracks[0].get(), "query.pid"), "10527");

  RunStats& stats = TheRunStats();
  stats.SetPlatformBase(Utf8ToWide(Origin() + "/platform/"));
  stats.SetText("client_sign", Utf8ToWide(Sign()));
  stats.SetText("product_id", L"10527");
  stats.EnableReport();
  // The report is sent only after EnableReport; it must carry the sign, product id and the track
  // id fetched above.
  ASSERT_TRUE(SendRunStatistics());
  auto reports = LinesAt("platform", "/platform/rest/v2/downloader/track");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(TextAt(reports[0].get(), "client"), Sign());
  EXPECT_EQ(TextAt(reports[0].get(), "body.product_id"), "10527");
  EXPECT_EQ(TextAt(reports[0].get(), "body.kivtrackid"), WideToUtf8(trackId));
  EXPECT_EQ(TextAt(reports[0].get(), "body.kivver"), "204");
}

TEST_F(PlatformClientsTest, HttpDnsAnswersSignedQueriesAndRefusesOthers) {
  ns_VYN::SetHttpDnsEndpoints(Utf8ToWide(Origin() + "/httpdns"), Utf8ToWide(Origin("127.0.0.2") + "/httpdns-fallback"));
  std::vector<std::string> addresses;
  ASSERT_TRUE(ns_VYN::QueryHttpDns("packages.tarnwick.test", &addresses));
  // Both addresses come back in this order from the primary endpoint, and one resolve line is
  // stored.
  EXPECT_EQ(addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  auto answered = LinesAt("httpdns", "/httpdns/resolve");
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(TextAt(answered[0].get(), "query.name"), "packages.tarnwick.test");

  // Signed with another secret: refused on both endpoints, nothing answered.
  std::string path = ns_VYN::HttpDnsQueryPath("packages.tarnwick.test", "100042", "kiv-demo-access-key-0001-local-01",
                                              "not-the-secret", std::to_string(time(nullptr)));
  int curl = -1;
  // The refused query yields an empty answer.
  EXPECT_EQ(ns_VYN::CurlRequest(ns_VYN::kCurlGet, Utf8ToWide(Origin() + "/httpdns" + path), {}, true, false, "", &curl),
            "");
  auto lines = Lines("httpdns");
  // This query goes to the primary endpoint only, so the store holds the earlier answered line
  // plus this single refusal.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(TextAt(lines[1].get(), "refused"), "the key does not match the signature");
  ns_VYN::SetHttpDnsEndpoints(L"", L"");
}

TEST_F(PlatformClientsTest, RuntimeConfigurationAnswerNamesThePackagesWithTheirDigests) {
  ProductConfig product;
  product.ProductID = L"10527";
  product.ProductBrand = L"Tarnwick";
  product.SceneCode = L"demo_default";
  struct Form {
    const char* name;
    std::wstring appId, channel, serverHost, urlDown;
    std::string path;
  };
  // The same runtime answer is expected from both URL forms: the platform service path, and a
  // static XML file beside the package named by app id and channel.
  const Form forms[] = {
      {"platform service", L"", L"demo", Utf8ToWide(Origin() + "/platform/"), L"",
       "/platform/rest/v2/downloader/runtime/"},
      {"static file beside the package", L"inkwell_setup", L"demo", L"", Utf8ToWide(PackageBase() + "x.exe"),
       "/packages/xml/inkwell_setup_demo.xml"},
  };
  for (const Form& form : forms) {
    product.AppID = form.appId;
    product.Channel = form.channel;
    product.ServerHost = form.serverHost;
    product.Downurl.Url_Down = form.urlDown;
    int curl = -1;
    std::string answer =
        ns_VYN::CurlRequest(ns_VYN::kCurlGet, ServerXmlUrl(product, GetClientSign(L"Tarnwick"), L"1.0.3.7", true), {},
                            true, false, "", &curl);
    RuntimeConfig config;
    ServerXmlAnswer read = ReadServerXml(answer, &config);
    ASSERT_TRUE(read.runtime) << form.name << ": " << answer;
    EXPECT_EQ(WideToUtf8(config.download_url), PackageBase() + "inkwell_setup_x86.exe") << form.name;
    // The digests are computed from the files in the package folder, so the host's answer must
    // match their current contents.
    EXPECT_EQ(WideToUtf8(config.md5), Md5Of("inkwell_setup_x86.exe")) << form.name;
    EXPECT_EQ(WideToUtf8(config.md5_64), Md5Of("inkwell_setup_x64.exe")) << form.name;
    // Matches the 100000-byte 32-bit package that PackagesAreServedWithByteRanges also expects.
    EXPECT_EQ(config.filesize, L"100000") << form.name;
    EXPECT_EQ(config.version, L"4.2.0.17") << form.name;
    EXPECT_THAT(WideToUtf8(config.banner_url), ::testing::StartsWith("https://127.0.0.1/web/banner?a=1&b=2&_t="));
    // The dependent product whose 64-bit file is missing keeps its 32-bit package only.
    ASSERT_EQ(read.bindItems.size(), 1u) << form.name;
    EXPECT_EQ(read.bindItems[0].ProductID, L"10819");
    EXPECT_EQ(WideToUtf8(read.bindItems[0].Url_Down), PackageBase() + "inkwell_setup_x86.exe");
    EXPECT_EQ(read.bindItems[0].Url_Downx64, L"");
    auto lines = LinesAt("platform", form.path);
    ASSERT_EQ(lines.size(), 1u) << form.name;
    // The host records which named package file it could not find.
    EXPECT_EQ(TextAt(lines[0].get(), "missing_packages"), "missing_x64.exe");
  }
  // Only the platform-service form is checked for the platform query value.
  EXPECT_EQ(TextAt(LinesAt("platform", forms[0].path)[0].get(), "query.platform"), "win_x64");
}

// The installer's download engine takes a package from the package host in
// parallel ranges and checks it against the digest the runtime answer gives.
TEST_F(PlatformClientsTest, EngineDownloadsAPackageInRangesWithItsDigest) {
  // 6 MiB (6 << 20 bytes) replaces the 32-bit package, large enough for the engine to split it
  // into ranges.
  std::string big(6u << 20, '\0');
  // Each byte is derived from its index, so a range written at the wrong offset or repeated would
  // change the file.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  {
    std::ofstream out(folder_ + "/inkwell_setup_x86.exe", std::ios::binary | std::ios::trunc);
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
  }
  std::string sandbox = data_ + "-sandbox";
  std::string output;
  // The destination is a drive path; with KIV_SIM_SANDBOX set, it is read back below from
  // sandbox/C/dl.
  int code =
      RunToExit(KIV_FETCH_PROGRAM, {PackageBase() + "inkwell_setup_x86.exe", "C:\\dl", Md5Of("inkwell_setup_x86.exe")},
                {"KIV_SIM_SANDBOX=" + sandbox}, &output);
  EXPECT_EQ(code, 0) << output;
  // The pattern accepts a one- or two-digit number from 2 to 99 after "OnPlan 1 ", ruling out 0
  // and 1.
  EXPECT_THAT(output, ::testing::ContainsRegex("OnPlan 1 ([2-9]|[1-9][0-9]) ")) << output;
  std::string downloaded = ReadHostFile(sandbox + "/C/dl/inkwell_setup_x86.exe");
  EXPECT_EQ(downloaded.size(), big.size());
  // EXPECT_TRUE on == keeps a failure from printing both 6 MiB strings, as EXPECT_EQ would.
  EXPECT_TRUE(downloaded == big);
  std::filesystem::remove_all(sandbox);
}

// A download opens two dozen connections at once, two downloads twice as
// many: the package host takes them all at once, none waits for its
// handshake to be tried again a second later.
TEST_F(PlatformClientsTest, ThePackageHostTakesTheConnectionsOfTwoDownloadsAtOnce) {
  const std::wstring url = Utf8ToWide(PackageBase() + "inkwell_setup_x86.exe");
  // Forty-eight connections, twice the two dozen of one download, all open at once.
  constexpr int kConnections = 48;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&answered, &url, i] {
      // Each thread asks a distinct 1000-byte range, e.g. i = 3 gives bytes=3000-3999.
      const std::string range = "Range: bytes=" + std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 999);
      int curl = -1;
      // rfind with position 0 is a starts-with test on the status line returned along with the
      // headers.
      if (ns_VYN::CurlRequest(ns_VYN::kCurlGet, url, {range}, false, true, "", &curl).rfind("HTTP/1.1 206", 0) == 0) {
        ++answered;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answered, kConnections);
  // The bound stays under the one-second handshake retry, so even a single delayed connection
  // fails the test.
  EXPECT_LT(took, std::chrono::milliseconds(900));
}

TEST_F(PlatformClientsTest, PackagesAreServedWithByteRanges) {
  std::wstring url = Utf8ToWide(PackageBase() + "inkwell_setup_x86.exe");
  // The 32-bit package is 100000 bytes, which the ranges below are built around.
  EXPECT_EQ(ns_VYN::GetRemoteFileSize(url, L""), 100000);
  struct Case {
    const char* range;
    const char* status;
    std::string bytes;
  };
  // Cases: an inner range, an open end (last 10 bytes), the first byte, an end past the file cut
  // to the last 5 bytes, a suffix of the last 7 bytes, and a start at exactly the size, which must
  // be 416.
  const Case cases[] = {
      {"bytes=10-19", "206", package32_.substr(10, 10)},  {"bytes=99990-", "206", package32_.substr(99990)},
      {"bytes=0-0", "206", package32_.substr(0, 1)},      {"bytes=99995-200000", "206", package32_.substr(99995)},
      {"bytes=-7", "206", package32_.substr(100000 - 7)}, {"bytes=100000-100010", "416", ""},
  };
  for (const Case& c : cases) {
    int curl = -1;
    std::string answer =
        ns_VYN::CurlRequest(ns_VYN::kCurlGet, url, {std::string("Range: ") + c.range}, false, true, "", &curl);
    EXPECT_THAT(answer, ::testing::StartsWith(std::string("HTTP/1.1 ") + c.status)) << c.range;
    // The headers end at the first blank line; the body follows the four bytes of CRLF CRLF.
    size_t end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.range;
    // The 416 case has no body to compare.
    if (!c.bytes.empty()) {
      EXPECT_EQ(answer.substr(end + 4), c.bytes) << c.range;
    }
  }
  int curl = -1;
  // The percent-encoded name decodes to a path out of the package folder and must be answered 404.
  EXPECT_THAT(ns_VYN::CurlRequest(ns_VYN::kCurlGet, Utf8ToWide(PackageBase() + "..%2F..%2Fplatform.json"), {}, false,
                                  true, "", &curl),
              ::testing::StartsWith("HTTP/1.1 404"));

  // Each answer is recorded once it has ended (a body's after the client
  // has it): its range, status and body bytes, and for a body the moment
  // its first bytes went out, which is no later than the record.
  std::map<std::string, const cJSON*> records;
  std::vector<JsonPtr> lines;
  // Records are written when a body has ended, possibly after the client returned, so the store is
  // polled up to 100 times at 50 ms (about 5 s).
  for (int wait = 0; wait < 100 && records.size() < std::size(cases); ++wait) {
    lines = LinesAt("packages", "/packages/inkwell_setup_x86.exe");
    records.clear();
    for (const JsonPtr& line : lines) {
      // Keyed by the Range header; lines of any other method are left out, so only the six GET
      // cases fill the map.
      if (TextAt(line.get(), "method") == "GET") records[TextAt(line.get(), "range")] = line.get();
    }
    if (records.size() < std::size(cases)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const Case& c : cases) {
    const cJSON* record = records[c.range];
    ASSERT_TRUE(record) << c.range;
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(record, "status")->valueint, std::stoi(c.status)) << c.range;
    // sent is the body byte count: 10, 10, 1, 5, 7, and 0 for the 416 answer.
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(record, "sent")->valuedouble, static_cast<double>(c.bytes.size()))
        << c.range;
    const std::string firstSent = TextAt(record, "first_sent");
    if (c.bytes.empty()) {
      EXPECT_EQ(firstSent, "") << c.range;
    } else {
      // Requiring equal length first makes the text comparison an ordering of fixed-width
      // timestamps, so first_sent can be no later than the record's time.
      EXPECT_EQ(firstSent.size(), TextAt(record, "time").size()) << c.range;
      EXPECT_LE(firstSent, TextAt(record, "time")) << c.range;
    }
  }
}

}  // namespace
}  // namespace kiv_platform::testing
