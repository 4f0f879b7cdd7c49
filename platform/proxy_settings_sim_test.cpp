// The simulated machine's proxy settings, from its registry, and a proxy
// script served over HTTP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/proxy_settings.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ProxySettingsSimTest : public testing::SimMachineTest {
 protected:
  // The process keeps the last machine: one without a proxy, read afresh.
  void TearDown() override {
    UseProfile("{}");
    ReloadProxySettings();
    SimMachineTest::TearDown();
  }
  // A machine whose Internet Settings hold `values` (JSON members).
  void UseInternetSettings(const std::string& values) {
    UseProfile(platform::testing::InternetSettingsProfile(values));
    ReloadProxySettings();
  }
};

TEST_F(ProxySettingsSimTest, AManualProxyServesWhatTheBypassListDoesNotName) {
  UseInternetSettings(R"("ProxyEnable": 1, "ProxyServer": "http=127.0.0.1:3128;https=127.0.0.1:3129",
                         "ProxyOverride": "<-loopback>;*.direct.test")");
  ProxyAnswer answer = ProxiesForUrl("https://cdn.test/package.exe");
  EXPECT_THAT(answer.proxies, ElementsAre("PROXY 127.0.0.1:3129"));
  EXPECT_EQ(answer.source, "manual proxy");
  EXPECT_THAT(ProxiesForUrl("http://127.0.0.1:18480/packages/a.exe").proxies, ElementsAre("PROXY 127.0.0.1:3128"));
  answer = ProxiesForUrl("https://cdn.direct.test/package.exe");
  EXPECT_THAT(answer.proxies, ElementsAre("DIRECT"));
  EXPECT_EQ(answer.source, "bypass list");
}

TEST_F(ProxySettingsSimTest, AProxyThatIsNotEnabledOrNoSettingsAtAllGoDirect) {
  for (const char* values : {R"("ProxyEnable": 0, "ProxyServer": "127.0.0.1:3128")", R"("Other": 1)"}) {
    UseInternetSettings(values);
    EXPECT_THAT(ProxiesForUrl("http://cdn.test/").proxies, ElementsAre("DIRECT")) << values;
  }
}

TEST_F(ProxySettingsSimTest, AutomaticDetectionFindsNoScriptAndFallsBackToTheManualProxy) {
  UseInternetSettings(R"("AutoDetect": 1, "ProxyEnable": 1, "ProxyServer": "127.0.0.1:3128")");
  const ProxyAnswer answer = ProxiesForUrl("http://cdn.test/");
  EXPECT_THAT(answer.proxies, ElementsAre("PROXY 127.0.0.1:3128"));
  EXPECT_THAT(answer.source, HasSubstr("no WPAD server"));
  EXPECT_THAT(answer.source, HasSubstr("manual proxy"));
}

TEST_F(ProxySettingsSimTest, AProxyScriptPicksTheProxyPerHost) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.Serve("/proxy.pac", R"JS(
    function FindProxyForURL(url, host) {
      if (dnsDomainIs(host, "cdn.test")) return "PROXY 127.0.0.1:3128; DIRECT";
      return "DIRECT";
    })JS");
  UseInternetSettings(R"("AutoConfigURL": ")" + server.Url("/proxy.pac") + R"(")");
  ProxyAnswer answer = ProxiesForUrl("https://cdn.test/package.exe");
  EXPECT_THAT(answer.proxies, ElementsAre("PROXY 127.0.0.1:3128", "DIRECT"));
  EXPECT_EQ(answer.source, "proxy script " + server.Url("/proxy.pac"));
  EXPECT_THAT(ProxiesForUrl("https://service.test/").proxies, ElementsAre("DIRECT"));
  EXPECT_EQ(server.RequestCount("/proxy.pac"), 1);  // fetched once
}

TEST_F(ProxySettingsSimTest, AScriptThatCanNotBeFetchedOrFailsLeavesTheManualProxyWithTheReason) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.Serve("/broken.pac", "function FindProxyForURL(url, host) { return undefinedName; }");
  testing::HttpFault notFound;
  notFound.status = 404;
  server.Serve("/missing.pac", "", notFound);
  struct Case {
    const char* path;
    const char* reason;
  };
  for (const Case& c : {Case{"/broken.pac", "undefinedName"}, Case{"/missing.pac", "could not be fetched"}}) {
    UseInternetSettings(R"("AutoConfigURL": ")" + server.Url(c.path) +
                        R"(", "ProxyEnable": 1, "ProxyServer": "127.0.0.1:3128")");
    const ProxyAnswer answer = ProxiesForUrl("http://cdn.test/");
    EXPECT_THAT(answer.proxies, ElementsAre("PROXY 127.0.0.1:3128")) << c.path;
    EXPECT_THAT(answer.source, HasSubstr(c.reason)) << c.path;
  }
}

}  // namespace
}  // namespace platform
