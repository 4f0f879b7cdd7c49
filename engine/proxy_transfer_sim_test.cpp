// Requests and downloads through the machine's proxy settings, against a
// real proxy (tinyproxy) on loopback whose log proves what went through it.
#include <gmock/gmock.h>

#include "engine/download_test_support.h"
#include "engine/http_request.h"
#include "engine/md5.h"
#include "engine/proxy_routes.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/nginx_fixture.h"
#include "platform/testing/tinyproxy_fixture.h"
#include "system/simple_log.h"

namespace ns_VYN::testing {
namespace {

using platform::testing::HttpTestServer;
using platform::testing::NginxServer;
using platform::testing::TinyProxy;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ProxyTransferTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    ASSERT_TRUE(proxy_.Start(&error_)) << error_;
    ASSERT_TRUE(server_.Start(&error_)) << error_;
    server_.Serve("/config", "runtime configuration");
    savedCaFile_ = ServiceCaFile();
  }
  void TearDown() override {
    SetServiceCaFile(savedCaFile_);
    InstallLogger(nullptr);
    // The process keeps the last machine for the tests that follow: one
    // without a proxy, whose settings are read afresh.
    UseProfile("{}");
    ForgetProxyRoutesForTesting();
    DownloadTest::TearDown();
  }
  // The machine's Internet Settings hold `values` (JSON members); the log
  // goes to a fresh file.
  void UseInternetSettings(const std::string& values) {
    UseProfile(platform::testing::InternetSettingsProfile(values));
    ForgetProxyRoutesForTesting();
    logFile_ = Scratch() + L"twKIV.log";
    logger_ = std::make_unique<simpleLog>(WideToAnsi(logFile_));
    logger_->Open();
    InstallLogger(logger_.get());
  }
  // A manual proxy for loopback too, with `bypass` after "<-loopback>".
  void UseManualProxy(const std::string& servers, const std::string& bypass = "") {
    UseInternetSettings(R"("ProxyEnable": 1, "ProxyServer": ")" + servers + R"(", "ProxyOverride": "<-loopback>;)" +
                        bypass + "\"");
  }
  std::string LogText() const {
    std::string text;
    platform::ReadWholeFile(logFile_, &text);
    return text;
  }
  std::string Get(const std::string& url, int* code) {
    return CurlRequest(kCurlGet, Utf8ToWide(url), {}, false, false, "", code);
  }

  TinyProxy proxy_;
  HttpTestServer server_;
  std::string error_;
  std::string savedCaFile_;
  std::wstring logFile_;
  std::unique_ptr<simpleLog> logger_;
};

TEST_F(ProxyTransferTest, ServiceRequestsAndDownloadsGoThroughTheManualProxyWithoutPinning) {
  NginxServer::Options options;
  options.addresses = {"127.0.0.2"};
  NginxServer nginx(options);
  const std::string package = platform::testing::GeneratedBytes(3 << 20, 11);
  nginx.AddFile("setup.exe", package);
  ASSERT_TRUE(nginx.Start(&error_)) << error_;
  UseManualProxy(proxy_.Address());

  int code = -1;
  EXPECT_EQ(Get(server_.Url("/config"), &code), "runtime configuration");
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Download(nginx.Url("127.0.0.2", "setup.exe"), Md5HexUpper(package)), 0) << LogText();
  EXPECT_EQ(SavedFile("setup.exe"), package);

  const std::vector<std::string> requests = proxy_.Requests();
  EXPECT_THAT(requests, Contains(("GET " + server_.Url("/config"))));
  EXPECT_THAT(requests, Contains("HEAD " + nginx.Url("127.0.0.2", "setup.exe")));
  EXPECT_THAT(requests, Contains("GET " + nginx.Url("127.0.0.2", "setup.exe")));
  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("routes=[PROXY " + proxy_.Address() + "], from=[manual proxy]"));
  EXPECT_THAT(log, HasSubstr("[INFO] multi, through a proxy: no address pinning, host=[127.0.0.2:"));
  EXPECT_THAT(events_.LinesOf("OnDnsQueried"), IsEmpty());  // no addresses probed or pinned
}

TEST_F(ProxyTransferTest, AHostOnTheBypassListIsAskedDirectly) {
  UseManualProxy(proxy_.Address(), "127.0.0.1");
  int code = -1;
  EXPECT_EQ(Get(server_.Url("/config"), &code), "runtime configuration");
  EXPECT_EQ(code, 0);
  EXPECT_THAT(proxy_.Requests(), IsEmpty());
  EXPECT_THAT(LogText(), HasSubstr("routes=[DIRECT], from=[bypass list]"));
}

TEST_F(ProxyTransferTest, HttpsGoesThroughATunnelAndItsCertificateIsStillChecked) {
  ASSERT_TRUE(NginxServer::CanMakeCertificates());
  // Its certificate names 127.0.0.2 only: asked as 127.0.0.3 it does not match.
  NginxServer::Options options;
  options.addresses = {"127.0.0.2", "127.0.0.3"};
  options.tlsNames = {"IP:127.0.0.2"};
  NginxServer nginx(options);
  nginx.AddFile("config", "over tls");
  ASSERT_TRUE(nginx.Start(&error_)) << error_;
  UseManualProxy(proxy_.Address());

  SetServiceCaFile(nginx.CaFile());
  int code = -1;
  EXPECT_EQ(Get(nginx.Url("127.0.0.2", "config"), &code), "over tls");
  EXPECT_EQ(code, 0);
  EXPECT_THAT(proxy_.Requests(), Contains("CONNECT 127.0.0.2:" + std::to_string(nginx.Port())));
  // A certificate for another name is refused through the proxy as without it.
  EXPECT_THAT(Get(nginx.Url("127.0.0.3", "config"), &code), Not(HasSubstr("over tls")));
  EXPECT_EQ(code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(ProxyTransferTest, AProxyScriptSendsOneHostThroughTheProxyAndAnotherDirect) {
  HttpTestServer other("127.0.0.3");
  ASSERT_TRUE(other.Start(&error_)) << error_;
  other.Serve("/stats", "statistics received");
  server_.Serve("/proxy.pac", "function FindProxyForURL(url, host) {\n"
                              "  if (host == '127.0.0.3') return 'PROXY " +
                                  proxy_.Address() + "; DIRECT';\n  return 'DIRECT';\n}\n");
  UseInternetSettings(R"("AutoConfigURL": ")" + server_.Url("/proxy.pac") + "\"");

  int code = -1;
  EXPECT_EQ(Get(server_.Url("/config"), &code), "runtime configuration");
  EXPECT_EQ(Get(other.Url("/stats"), &code), "statistics received");
  EXPECT_THAT(proxy_.Requests(), ::testing::ElementsAre("GET " + other.Url("/stats")));
  EXPECT_EQ(server_.RequestCount("/proxy.pac"), 1);
}

TEST_F(ProxyTransferTest, AnUnreachableProxyPassesTheRequestOnAndADeadProxyFailsAtOnce) {
  const std::string dead = "127.0.0.1:" + std::to_string(platform::testing::FreePort("127.0.0.1"));
  UseManualProxy(dead + " " + proxy_.Address());
  int code = -1;
  EXPECT_EQ(Get(server_.Url("/config"), &code), "runtime configuration");
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] proxy, [PROXY " + dead + "] could not be reached, code=[7]"));
  EXPECT_THAT(proxy_.Requests(), Contains("GET " + server_.Url("/config")));

  // Only the dead one: the request fails at once, and so does a download,
  // with its failure reported rather than waited for.
  UseManualProxy(dead);
  UseShortTimes();
  const auto start = std::chrono::steady_clock::now();
  Get(server_.Url("/config"), &code);
  EXPECT_EQ(code, CURLE_COULDNT_CONNECT);
  EXPECT_GT(Download(server_.Url("/config"), "", std::chrono::seconds(20)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(server_.RequestCount("/config"), 1);  // only the first request, through the live proxy
}

TEST_F(ProxyTransferTest, AProxyAskingForAPasswordFailsTheRequestWithALogLine) {
  TinyProxy guarded(TinyProxy::Options{"user", "password"});
  ASSERT_TRUE(guarded.Start(&error_)) << error_;
  UseManualProxy(guarded.Address());
  int code = -1;
  EXPECT_THAT(Get(server_.Url("/config"), &code), Not(HasSubstr("runtime configuration")));
  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("[ERROR] proxy, [PROXY " + guarded.Address() +
                             "] asks for authentication, which this installer can not give."));
  EXPECT_THAT(log, Not(HasSubstr("password")));
  EXPECT_EQ(server_.RequestCount(), 0);
}

}  // namespace
}  // namespace ns_VYN::testing
