#include "engine/url_parts.h"

#include <gtest/gtest.h>

#include "system/text_convert.h"

namespace ns_VYN {
namespace {

TEST(UrlPartsTest, SplitsSchemeHostAndPath) {
  const struct {
    const char* url;
    bool splits;
    const char* scheme;
    const char* host;
    const char* path;
  } cases[] = {
      {"https://cdn.test/a/setup.exe?x=1#f", true, "https", "cdn.test", "/a/setup.exe?x=1#f"},
      {"http://cdn.test:8080/pkg.exe", true, "http", "cdn.test:8080", "/pkg.exe"},
      {"http://cdn.test", true, "http", "cdn.test", ""},
      {"http://cdn.test?q=/x", true, "http", "cdn.test?q=", "/x"},
      {"http:///pkg.exe", true, "http", "", "/pkg.exe"},
      {"HTTPS://[::1]:443/", true, "HTTPS", "[::1]:443", "/"},
      // The first "://" separates, even when another follows in the query.
      {"http://a.test/r?to=https://b.test/x", true, "http", "a.test", "/r?to=https://b.test/x"},
      {"cdn.test/pkg.exe", false, "", "", ""},
      {"http:/cdn.test/pkg.exe", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const auto& c : cases) {
    UrlParts parts{"stale", "stale", "stale"};
    EXPECT_EQ(SplitUrl(c.url, &parts), c.splits) << c.url;
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(HostTextOf(c.url), c.host) << c.url;

    // The wide form splits at the same places.
    WideUrlParts wide;
    EXPECT_EQ(SplitUrl(Utf8ToWide(c.url), &wide), c.splits) << c.url;
    EXPECT_EQ(WideToUtf8(wide.scheme) + "|" + WideToUtf8(wide.host) + "|" + WideToUtf8(wide.path),
              std::string(c.scheme) + "|" + c.host + "|" + c.path)
        << c.url;
  }
  EXPECT_EQ(HostTextOf(L"https://\u4e2d\u6587.test/\u5305.exe"), L"\u4e2d\u6587.test");
}

TEST(UrlPartsTest, PortIsTheDigitsAfterTheLastColon) {
  const struct {
    const char* host;
    const char* name;
    const char* port;
  } cases[] = {
      {"cdn.test:8080", "cdn.test", ":8080"}, {"cdn.test", "cdn.test", ""}, {"cdn.test:", "cdn.test:", ""},
      {"cdn.test:80x", "cdn.test:80x", ""},   {"a:1:2", "a:1", ":2"},       {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string name = "stale", port = "stale";
    SplitHostPort(c.host, &name, &port);
    EXPECT_EQ(name, c.name) << c.host;
    EXPECT_EQ(port, c.port) << c.host;
    std::wstring wideName, widePort;
    SplitHostPort(Utf8ToWide(c.host), &wideName, &widePort);
    EXPECT_EQ(WideToUtf8(wideName) + "|" + WideToUtf8(widePort), std::string(c.name) + "|" + c.port) << c.host;
  }
}

}  // namespace
}  // namespace ns_VYN
