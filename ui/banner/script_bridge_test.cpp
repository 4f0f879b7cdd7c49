// The script bridge as a page meets it: which names the external object
// knows, and how each request text a page may send is answered.
#include "ui/banner/script_bridge.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "ui/banner/web_browser_ex.h"

namespace banner {
namespace {

TEST(ScriptBridgeTest, KnowsItsTwoNamesExactly) {
  const std::pair<const wchar_t*, int> names[] = {
      {L"TWClientFunction", kDispIdClientFunction},
      {L"TWClientLabel", kDispIdClientLabel},
      {L"twclientfunction", kDispIdUnknown},
      {L"TWClientFunction ", kDispIdUnknown},
      {L"", kDispIdUnknown},
      {L"TWAppInvoke", kDispIdUnknown},
  };
  for (const auto& [name, id] : names) EXPECT_EQ(ExternalDispId(name), id) << name;
}

std::wstring Request(const std::wstring& url) {
  return L"{\"action\":\"TW_APP_OPEN_BROWSER\",\"mode\":\"h5_to_app\",\"params\":{\"url\":\"" + url + L"\"}}";
}

TEST(ScriptBridgeTest, AnswersEachRequestAndOpensOnlyWebLinks) {
  struct Case {
    std::wstring request;
    bool shellSucceeds;
    std::wstring_view answer;
    const wchar_t* opened;  // regex of the URL handed over; nullptr: nothing is opened
  };
  const std::wstring longLink = L"http://a.test/" + std::wstring(kMaxLinkChars, L'x');
  const Case cases[] = {
      {Request(L"https://product.test/gift"), true, kAnswerOpened, LR"(https://product\.test/gift\?_t=\d+)"},
      {Request(L"http://product.test/a?b=1"), true, kAnswerOpened, LR"(http://product\.test/a\?b=1&_t=\d+)"},
      {Request(L"HTTP://product.test/"), true, kAnswerOpened, LR"(HTTP://product\.test/\?_t=\d+)"},
      // Keys in either order, anywhere; nothing is unescaped.
      {L"x\"mode\":\"h5_to_app\"\"url\":\"http://p.test/%22\"action\":\"TW_APP_OPEN_BROWSER\"", true, kAnswerOpened,
       LR"(http://p\.test/%22\?_t=\d+)"},
      {Request(L"http://product.test/"), false, kAnswerOpenFailed, LR"(http://product\.test/\?_t=\d+)"},
      // Keys are matched exactly, spacing included.
      {L"{\"action\": \"TW_APP_OPEN_BROWSER\",\"mode\":\"h5_to_app\",\"url\":\"http://p.test/\"}", true,
       kAnswerUnsupported, nullptr},
      {L"{\"action\":\"TW_APP_OPEN_BROWSER\",\"url\":\"http://p.test/\"}", true, kAnswerUnsupported, nullptr},
      {L"{\"action\":\"TW_APP_SHOW_CONTENT\",\"mode\":\"h5_to_app\"}", true, kAnswerUnsupported, nullptr},
      {L"", true, kAnswerUnsupported, nullptr},
      // A page never chooses a program or a file: only web links reach the shell.
      {L"{\"action\":\"TW_APP_OPEN_BROWSER\",\"mode\":\"h5_to_app\"}", true, kAnswerOpenFailed, nullptr},
      {Request(L"http://p.test/unterminated").substr(0, 80), true, kAnswerOpenFailed, nullptr},
      {Request(L"file:///C:/Windows/system32/calc.exe"), true, kAnswerOpenFailed, nullptr},
      {Request(L"C:\\Windows\\system32\\calc.exe"), true, kAnswerOpenFailed, nullptr},
      {Request(L"\\\\server\\share\\run.exe"), true, kAnswerOpenFailed, nullptr},
      {Request(L"javascript:alert(1)"), true, kAnswerOpenFailed, nullptr},
      {Request(L"ftp://p.test/"), true, kAnswerOpenFailed, nullptr},
      {Request(L"http://"), true, kAnswerOpenFailed, nullptr},
      {Request(L"http:///etc/passwd"), true, kAnswerOpenFailed, nullptr},
      {Request(L"http://p.test/ calc.exe"), true, kAnswerOpenFailed, nullptr},
      {Request(L"http://p.test/\tx"), true, kAnswerOpenFailed, nullptr},
      {Request(L"http://p.test\\..\\x"), true, kAnswerOpenFailed, nullptr},
      {Request(longLink), true, kAnswerOpenFailed, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> opened;
    const std::wstring answer = HandleClientRequest(c.request, [&](const std::wstring& url) {
      opened.push_back(url);
      return c.shellSucceeds;
    });
    EXPECT_EQ(answer, c.answer) << c.request;
    if (c.opened) {
      ASSERT_EQ(opened.size(), 1u) << c.request;
      EXPECT_TRUE(std::regex_match(opened[0], std::wregex(c.opened))) << opened[0];
    } else {
      EXPECT_TRUE(opened.empty()) << c.request;
    }
  }
}

TEST(ScriptBridgeTest, ReadsNoRequestBeyondItsBound) {
  int opens = 0;
  auto open = [&](const std::wstring&) { return ++opens > 0; };
  std::wstring request = Request(L"http://p.test/");
  request += std::wstring(kMaxRequestChars - request.size(), L' ');
  EXPECT_EQ(HandleClientRequest(request, open), kAnswerOpened);
  EXPECT_EQ(HandleClientRequest(request + L" ", open), kAnswerUnsupported);
  EXPECT_EQ(opens, 1);
}

TEST(ScriptBridgeTest, ControlIsMadeForItsTagInAnyCaseWithTheHandlersHostUi) {
  for (const wchar_t* tag : {L"WebBrowserEx", L"webbrowserex", L"WEBBROWSEREX"}) {
    EXPECT_NE(CWebBrowserExUI::CreateForTag(tag), nullptr) << tag;
  }
  for (const wchar_t* tag : {L"WebBrowser", L"Button", L"WebBrowserExUI", L""}) {
    EXPECT_EQ(CWebBrowserExUI::CreateForTag(tag), nullptr) << tag;
  }
  CWebBrowserExUI control;
  EXPECT_EQ(control.HostUiInfo(), kBannerHostUi);  // the banner's, as the window keeps the defaults
  EXPECT_FALSE(control.HostUiInfo().contextMenu);
  CWebBrowserEventHandlerEx license;
  control.SetEventHandler(&license);
  EXPECT_EQ(control.HostUiInfo(), kLicenseHostUi);
  EXPECT_TRUE(control.HostUiInfo().contextMenu);
  control.SetEventHandler(nullptr);
}

}  // namespace
}  // namespace banner
