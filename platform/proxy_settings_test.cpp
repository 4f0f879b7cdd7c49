// The rules of the manual proxy settings, as tables.
#include "platform/proxy_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::ElementsAreArray;

TEST(ProxySettingsTest, ManualProxiesPickTheSchemesEntriesThenTheCommonOnes) {
  struct Case {
    const char* proxyServer;
    const char* scheme;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"proxy.corp:3128", "https", {"PROXY proxy.corp:3128"}},
      {"proxy.corp", "http", {"PROXY proxy.corp:80"}},
      {"http://proxy.corp:8080/", "http", {"PROXY proxy.corp:8080"}},
      {"http=a:1;https=b:2", "http", {"PROXY a:1"}},
      {"http=a:1;https=b:2", "https", {"PROXY b:2"}},
      {"HTTPS=http://b:2", "https", {"PROXY b:2"}},
      {"http=a:1", "https", {}},
      {"https=b:2 common:9 https=c:3", "https", {"PROXY b:2", "PROXY c:3", "PROXY common:9"}},
      {"https=b:2;socks=s:1080", "http", {"SOCKS s:1080"}},
      {"socks=s:1080;other:1", "http", {"PROXY other:1"}},
      {"  ;; ", "http", {}},
      {"http=", "http", {}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(ManualProxies(c.proxyServer, c.scheme), ElementsAreArray(c.expected))
        << c.proxyServer << " for " << c.scheme;
  }
}

TEST(ProxySettingsTest, TheBypassListMatchesWholeNamesWildcardsLocalNamesAndLoopback) {
  struct Case {
    const char* list;
    const char* host;
    int port;
    bool bypassed;
  };
  const Case cases[] = {
      {"", "cdn.example.com", 443, false},
      {"cdn.example.com", "cdn.example.com", 443, true},
      {"CDN.Example.com", "cdn.EXAMPLE.com", 443, true},
      {"example.com", "cdn.example.com", 443, false},  // a bare name is that host alone
      {"*.example.com", "cdn.example.com", 443, true},
      {"*.example.com", "example.com", 443, false},
      {"10.*", "10.1.2.3", 80, true},
      {"10.*", "110.1.2.3", 80, false},
      {"a.test; b.test ,c.test", "c.test", 80, true},
      {"<local>", "intranet", 80, true},
      {"<local>", "intranet.corp", 80, false},
      {"https://*.example.com", "cdn.example.com", 443, true},
      {"http://*.example.com", "cdn.example.com", 443, false},  // another scheme
      {"cdn.example.com:8443", "cdn.example.com", 8443, true},
      {"cdn.example.com:8443", "cdn.example.com", 443, false},
      // Loopback never goes through the proxy, unless the list says so.
      {"", "localhost", 80, true},
      {"", "127.0.0.2", 80, true},
      {"<-loopback>", "127.0.0.2", 80, false},
      {"<-loopback>;localhost", "localhost", 80, true},
  };
  for (const Case& c : cases) {
    const std::string scheme = c.port == 443 || c.port == 8443 ? "https" : "http";
    EXPECT_EQ(BypassesProxy(c.list, scheme, c.host, c.port), c.bypassed) << "[" << c.list << "] " << c.host;
  }
}

TEST(ProxySettingsTest, AUrlsTargetIsItsSchemeHostAndPort) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"HTTPS://CDN.Example.com/a?b", "https", "cdn.example.com", 443},
      {"http://cdn.test:8080/a", "http", "cdn.test", 8080},
      {"http://me:p@ss@cdn.test:81", "http", "cdn.test", 81},
      {"https://[::1]:8443/", "https", "::1", 8443},
      {"http://cdn.test:x/", "http", "cdn.test", 80},
      {"no url", "", "", 0},
  };
  for (const Case& c : cases) {
    const ProxyTarget target = ProxyTargetOf(c.url);
    EXPECT_EQ(target.scheme, c.scheme) << c.url;
    EXPECT_EQ(target.host, c.host) << c.url;
    EXPECT_EQ(target.port, c.port) << c.url;
  }
}

TEST(ProxySettingsTest, AScriptsAnswerSplitsIntoEntries) {
  struct Case {
    const char* answer;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"DIRECT", {"DIRECT"}},
      {"PROXY a:8080; DIRECT", {"PROXY a:8080", "DIRECT"}},
      {"  proxy   a:8080 ;;socks5 s:1080;", {"PROXY a:8080", "SOCKS5 s:1080"}},
      {"", {}},
      {" ; ", {}},
  };
  for (const Case& c : cases) EXPECT_THAT(ParseProxyAnswer(c.answer), ElementsAreArray(c.expected)) << c.answer;
}

}  // namespace
}  // namespace platform
