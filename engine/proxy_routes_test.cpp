// The system's proxy entries as libcurl proxies, and credentials kept out of
// the log.
#include "engine/proxy_routes.h"

#include <gtest/gtest.h>

namespace ns_VYN {
namespace {

TEST(ProxyRoutesTest, EachKindOfEntryBecomesItsLibcurlProxyOrIsRefused) {
  struct Case {
    const char* entry;
    const char* curlProxy;  // nullptr: refused
  };
  const Case cases[] = {
      {"DIRECT", ""},
      {"PROXY proxy.corp:3128", "http://proxy.corp:3128"},
      {"HTTP proxy.corp:3128", "http://proxy.corp:3128"},
      {"SOCKS s.corp:1080", "socks4a://s.corp:1080"},
      {"SOCKS4 s.corp:1080", "socks4a://s.corp:1080"},
      {"SOCKS5 s.corp:1080", "socks5h://s.corp:1080"},
      {"PROXY", nullptr},
      {"PROXY a:1 b:2", nullptr},
      {"PROXY http://a:1/", nullptr},
      {"QUIC a:443", nullptr},
  };
  for (const Case& c : cases) {
    ProxyRoute route;
    std::string why;
    const bool usable = RouteOf(c.entry, &route, &why);
    EXPECT_EQ(usable, c.curlProxy != nullptr) << c.entry << ": " << why;
    if (usable && c.curlProxy) {
      EXPECT_EQ(route.curlProxy, c.curlProxy) << c.entry;
    }
    if (!usable) {
      EXPECT_FALSE(why.empty()) << c.entry;
    }
  }
  // An HTTPS proxy where libcurl has them, refused with the reason otherwise.
  ProxyRoute route;
  std::string why;
  const bool https = (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_HTTPS_PROXY) != 0;
  EXPECT_EQ(RouteOf("HTTPS p.corp:443", &route, &why), https) << why;
  if (https) {
    EXPECT_EQ(route.curlProxy, "https://p.corp:443");
  }
}

TEST(ProxyRoutesTest, CredentialsNeverReachTheLog) {
  struct Case {
    const char* text;
    const char* clean;
  };
  const Case cases[] = {
      {"PROXY me:secret@proxy.corp:3128", "PROXY proxy.corp:3128"},
      {"proxy script http://me:s3cret@pac.corp/proxy.pac", "proxy script http://pac.corp/proxy.pac"},
      {"http=me:p@ss@a:1;https=you:x@b:2", "http=a:1;https=b:2"},
      {"manual proxy", "manual proxy"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutCredentials(c.text), c.clean);
  ProxyRoute route;
  std::string why;
  ASSERT_TRUE(RouteOf("PROXY me:secret@proxy.corp:3128", &route, &why));
  EXPECT_EQ(route.name, "PROXY proxy.corp:3128");
  EXPECT_EQ(route.curlProxy, "http://me:secret@proxy.corp:3128");  // libcurl still gets them
}

}  // namespace
}  // namespace ns_VYN
