#include "manager/web_pages.h"

#include <gtest/gtest.h>

namespace {

TEST(WebPages, TheQueryCarriesTheRunsValuesAndJoinsTheUrlOnce) {
  PageQueryValues v{L"{sign}", L"10527", 1765500000, L"5.2.1", L"3.0.5.7", L"demo_default"};
  const std::wstring query = PageQuery(v);
  EXPECT_EQ(query,
            L"client_sign={sign}&m_nProductID=10527&installtime=1765500000&product_version=5.2.1"
            L"&kiv_version=3.0.5.7&scene_code=demo_default");
  EXPECT_EQ(WithQuery(L"https://w.test/thanks", L"a=1"), L"https://w.test/thanks?a=1");
  EXPECT_EQ(WithQuery(L"https://w.test/thanks?from=kiv", L"a=1"), L"https://w.test/thanks?from=kiv&a=1");
}

TEST(WebPages, JumpEntriesThatAreNoWebAddressAreSkipped) {
  struct Case {
    const wchar_t* list;
    std::vector<std::wstring> open, invalid;
  } cases[] = {
      {L"", {}, {}},
      {L"ftp://x.test/a;https://w.test/b", {L"https://w.test/b"}, {L"ftp://x.test/a"}},
      {L";;http://a.test/;", {L"http://a.test/"}, {}},
      {L"file:///C:/Windows/System32/calc.exe;calc.exe", {}, {L"file:///C:/Windows/System32/calc.exe", L"calc.exe"}},
      {L"https://a.test/?x=1;HTTPS://b.test/", {L"https://a.test/?x=1"}, {L"HTTPS://b.test/"}},
  };
  for (const Case& c : cases) {
    JumpPages pages = SplitJumpPages(c.list);
    EXPECT_EQ(pages.open, c.open) << c.list;
    EXPECT_EQ(pages.invalid, c.invalid) << c.list;
  }
}

TEST(WebPages, ThePackagePageReplacesEveryMarker) {
  EXPECT_EQ(PackagePageUrl(L"http://d.test/cbs_down/x/cbs_down.exe"), L"http://d.test/retry/x/retry.exe");
  EXPECT_EQ(PackagePageUrl(L"http://d.test/cbs_downcbs_down"), L"http://d.test/retryretry");
  EXPECT_EQ(PackagePageUrl(L"http://d.test/plain.exe"), L"http://d.test/plain.exe");
}

}  // namespace
