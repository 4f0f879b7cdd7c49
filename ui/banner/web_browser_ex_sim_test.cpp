// The banner control on the simulated machine, against a page server on
// loopback: pages that load, fail or are abandoned, the page's calls of the
// external object, and the installer's call of the page's function.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/testing/http_test_server.h"
#include "platform/testing/journal_entries.h"
#include "platform/testing/machine_fixture.h"
#include "ui/banner/browser_engine_sim.h"
#include "ui/banner/script_bridge.h"
#include "ui/banner/web_browser_ex.h"

namespace banner {
namespace {

using platform::testing::HttpFault;
using platform::testing::HttpTestServer;
using platform::testing::JournalEntries;

constexpr char kBannerPage[] =
    "<html><script>function TWAppInvoke(text) { document.body.className = 'shown'; }\n"
    "function open(url) { window.external.TWClientFunction(url); }</script><body></body></html>";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Records the control's events and lets a test wait for them.
class Events : public CWebBrowserEventHandler {
 public:
  struct Seen {
    std::string kind;  // "complete", "error", "call"
    std::wstring url, userData;
    bool topLevel = false;
    int status = 0;
  };
  void NavigateError(CWebBrowserExUI& browser, const std::wstring& url, bool topLevel, int status) override {
    Add({"error", url, browser.UserData(), topLevel, status});
  }
  void DocumentComplete(CWebBrowserExUI& browser, const std::wstring& url) override {
    Add({"complete", url, browser.UserData()});
  }
  void ExternalCall(CWebBrowserExUI&, const std::wstring& request, const std::wstring& answer) override {
    Add({"call", request, answer});
  }
  // The events once at least `count` have come (or 10 s have passed).
  std::vector<Seen> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  void Add(Seen seen) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::move(seen));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

class WebBrowserExTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(server_.Start());
    server_.Serve("/banner.html", kBannerPage);
    browser_.SetEventHandler(&events_);
  }
  void TearDown() override {
    browser_.SetEventHandler(nullptr);
    MachineTest::TearDown();
  }
  SimBrowserEngine& Engine() { return static_cast<SimBrowserEngine&>(browser_.Engine()); }
  std::wstring Url(const std::string& path) { return Wide(server_.Url(path)); }
  // A page script's call of window.external by name.
  std::optional<std::wstring> PageCalls(const wchar_t* name, const std::vector<std::wstring>& arguments) {
    return browser_.InvokeExternal(CWebBrowserExUI::ExternalDispId(name), arguments);
  }

  HttpTestServer server_;
  Events events_;
  CWebBrowserExUI browser_;
};

TEST_F(WebBrowserExTest, LoadedBannerCompletesAndItsScriptFunctionIsReached) {
  std::wstring description;
  EXPECT_FALSE(browser_.InvokePageFunction(std::wstring(kPageFunction), L"x", &description));  // nothing loaded yet
  EXPECT_FALSE(description.empty());

  // The banner's load: navigate, mark, refresh. However the load and the
  // refresh fall, the page loads twice and the last completion is seen with
  // the mark.
  ASSERT_TRUE(browser_.Navigate(Url("/banner.html?_t=1")));
  browser_.SetUserData(L"banner");
  browser_.Refresh();
  auto seen = events_.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().kind, "complete");
  EXPECT_EQ(seen.back().url, Url("/banner.html?_t=1"));
  EXPECT_EQ(seen.back().userData, L"banner");
  EXPECT_EQ(server_.RequestCount("/banner.html"), 2);
  EXPECT_EQ(Engine().Document(), kBannerPage);

  EXPECT_TRUE(browser_.InvokePageFunction(std::wstring(kPageFunction), std::wstring(kShowContentText)));
  EXPECT_FALSE(browser_.InvokePageFunction(L"TWAppMissing", L"x", &description));
  EXPECT_EQ(description, L"'TWAppMissing' is undefined");
  const auto calls = Engine().PageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, L"TWAppInvoke");
  EXPECT_EQ(calls[0].second, kShowContentText);

  // A refresh of a loaded page loads it again; the page it shows stays
  // callable until the new one has arrived.
  browser_.Refresh();
  EXPECT_TRUE(browser_.InvokePageFunction(std::wstring(kPageFunction), std::wstring(kShowContentText)));
  seen = events_.WaitFor(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back().kind, "complete");
  EXPECT_EQ(server_.RequestCount("/banner.html"), 3);
}

TEST_F(WebBrowserExTest, BannerThatFailsIsAbsentWithItsErrorRaised) {
  HttpTestServer closed;
  ASSERT_TRUE(closed.Start());
  const std::wstring refusedUrl = Wide(closed.Url("/banner.html"));
  closed.Stop();
  HttpFault gone, broken;
  gone.status = 404;
  broken.truncateAt = 20;
  server_.Serve("/gone.html", "", gone);
  server_.Serve("/broken.html", kBannerPage, broken);
  struct Case {
    std::wstring url;
    bool httpStatus;  // the status is the server's (404), else minus libcurl's code
  };
  const Case cases[] = {
      {Url("/gone.html"), true}, {refusedUrl, false}, {Url("/broken.html"), false}, {L"file:///C:/banner.html", false}};
  size_t count = 0;
  for (const Case& c : cases) {
    browser_.Navigate(c.url);
    const auto seen = events_.WaitFor(++count);
    ASSERT_EQ(seen.size(), count) << c.url;
    EXPECT_EQ(seen.back().kind, "error") << c.url;
    EXPECT_EQ(seen.back().url, c.url);
    EXPECT_TRUE(seen.back().topLevel);
    if (c.httpStatus) {
      EXPECT_EQ(seen.back().status, 404);
    } else {
      EXPECT_LT(seen.back().status, 0) << c.url;
    }
    EXPECT_FALSE(browser_.InvokePageFunction(std::wstring(kPageFunction), std::wstring(kShowContentText)));
  }
  EXPECT_TRUE(Engine().PageCalls().empty());
}

TEST_F(WebBrowserExTest, NewerNavigationAbandonsTheStalledOne) {
  HttpFault stall;
  stall.stallBeforeResponse = true;
  server_.Serve("/stalled.html", kBannerPage, stall);
  ASSERT_TRUE(browser_.Navigate(Url("/stalled.html")));
  for (int i = 0; i < 500 && server_.RequestCount("/stalled.html") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  browser_.Refresh();  // still loading: deferred, then dropped by the newer navigation
  ASSERT_TRUE(browser_.Navigate(L"about:blank"));
  ASSERT_TRUE(browser_.Navigate(Url("/banner.html")));
  const auto seen = events_.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].url, L"about:blank");
  EXPECT_EQ(seen[1].url, Url("/banner.html"));
  EXPECT_EQ(server_.RequestCount("/stalled.html"), 1);

  // A control that goes while a load is stalled does not wait for it.
  const auto start = std::chrono::steady_clock::now();
  {
    CWebBrowserExUI going;
    going.SetEventHandler(&events_);
    going.Navigate(Url("/stalled.html"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(events_.WaitFor(2).size(), 2u);  // and reports nothing
}

TEST_F(WebBrowserExTest, PageCallsOpenOnlyWebLinksInTheBrowser) {
  ASSERT_TRUE(browser_.Navigate(Url("/banner.html")));
  ASSERT_EQ(events_.WaitFor(1).size(), 1u);

  const std::wstring request =
      L"{\"action\":\"TW_APP_OPEN_BROWSER\",\"mode\":\"h5_to_app\",\"url\":\"http://product.test/gift\"}";
  EXPECT_EQ(PageCalls(L"TWClientFunction", {request, L"ignored"}), kAnswerOpened);
  auto opens = JournalEntries("shell_open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_TRUE(std::regex_match(opens[0]["file"], std::regex(R"(http://product\.test/gift\?_t=\d+)")))
      << opens[0]["file"];

  const std::wstring program =
      L"{\"action\":\"TW_APP_OPEN_BROWSER\",\"mode\":\"h5_to_app\",\"url\":\"C:\\Windows\\notepad.exe\"}";
  EXPECT_EQ(PageCalls(L"TWClientFunction", {program}), kAnswerOpenFailed);
  EXPECT_EQ(PageCalls(L"TWClientFunction", {request + std::wstring(kMaxRequestChars, L' ')}), kAnswerUnsupported);
  // Calls that are not the bridge's go to the base dispatch.
  EXPECT_EQ(PageCalls(L"TWClientFunction", {}), std::nullopt);
  EXPECT_EQ(PageCalls(L"TWClientLabel", {request}), std::nullopt);
  EXPECT_EQ(PageCalls(L"Other", {request}), std::nullopt);
  EXPECT_EQ(JournalEntries("shell_open").size(), 1u);
  EXPECT_TRUE(JournalEntries("process_start").empty());

  const auto seen = events_.WaitFor(4);
  ASSERT_EQ(seen.size(), 4u);  // the load and the three answered calls
  EXPECT_EQ(seen[1].kind, "call");
  EXPECT_EQ(seen[1].url, request);
  EXPECT_EQ(seen[1].userData, kAnswerOpened);
  EXPECT_EQ(seen[2].userData, kAnswerOpenFailed);
}

}  // namespace
}  // namespace banner
