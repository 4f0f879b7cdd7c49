// The banner control in a real toolkit window on Windows. Under Wine the
// test prefixes have no HTML engine (WINEDLLOVERRIDES="mshtml=", see
// scripts/win-run.sh): the banner must then be absent, reported as a
// navigation error, with no dialog and a window that keeps running.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/http_test_server.h"
#include "platform/testing/machine_fixture.h"
#include "ui/banner/browser_engine_win.h"
#include "ui/banner/script_bridge.h"
#include "ui/banner/web_browser_ex.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/notify.h"
#include "ui/toolkit/window.h"

namespace banner {
namespace {

class BannerWindow : public toolkit::Window {
 public:
  std::string LayoutFile() const override { return "skin.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_banner_test"; }
  std::unique_ptr<toolkit::Control> CreateControl(const std::wstring& kind) override {
    return CWebBrowserExUI::CreateForTag(kind);
  }
  void OnNotify(const toolkit::Notify& notify) override {
    if (notify.type == L"timer") ++timerTicks;
  }
  int timerTicks = 0;
};

class Errors : public CWebBrowserEventHandler {
 public:
  void NavigateError(CWebBrowserExUI&, const std::wstring& url, bool topLevel, int status) override {
    urls.push_back(url);
    allTopLevel = allTopLevel && topLevel;
    lastStatus = status;
    thread = std::this_thread::get_id();
  }
  void DocumentComplete(CWebBrowserExUI&, const std::wstring& url) override { completed.push_back(url); }
  std::vector<std::wstring> urls, completed;
  bool allTopLevel = true;
  int lastStatus = 0;
  std::thread::id thread;
};

class WebBrowserExWinTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    std::ifstream file(KIV_TEST_SKIN, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    ASSERT_TRUE(skin_.Open(bytes.str()));
    ASSERT_TRUE(window_.Create(skin_, 0, L"Banner"));
    browser_ = dynamic_cast<CWebBrowserExUI*>(window_.FindControl(L"web_license"));
    ASSERT_NE(browser_, nullptr);
    browser_->SetEventHandler(&errors_);
  }
  void TearDown() override {
    window_.Close();
    OleUninitialize();
    MachineTest::TearDown();
  }

  toolkit::SkinArchive skin_;
  BannerWindow window_;
  CWebBrowserExUI* browser_ = nullptr;
  Errors errors_;
};

TEST_F(WebBrowserExWinTest, WithoutAnHtmlEngineTheBannerIsAbsentAndTheWindowRunsOn) {
  if (SUCCEEDED(WinBrowserEngine::ProbeHtmlEngine())) GTEST_SKIP() << "this system has an HTML engine";
  platform::testing::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.Serve("/banner.html", "<html><script>function TWAppInvoke(t) {}</script></html>");
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/banner.html";

  // On the UI thread the failure is reported at once.
  EXPECT_FALSE(browser_->Navigate(url));
  ASSERT_EQ(errors_.urls.size(), 1u);
  EXPECT_EQ(errors_.urls[0], url);
  EXPECT_TRUE(errors_.allTopLevel);
  EXPECT_LT(errors_.lastStatus, 0);  // an HRESULT failure
  EXPECT_FALSE(static_cast<WinBrowserEngine&>(browser_->Engine()).Embedded());

  // From the download thread it is carried to the UI thread and reported there.
  std::thread download([&] {
    browser_->Navigate(url);
    browser_->SetUserData(L"banner");
    browser_->Refresh();
  });
  download.join();
  toolkit::MessageLoop::Instance().RunFor(std::chrono::milliseconds(300));
  ASSERT_EQ(errors_.urls.size(), 2u);
  EXPECT_EQ(errors_.thread, std::this_thread::get_id());
  EXPECT_TRUE(errors_.completed.empty());
  EXPECT_EQ(server.RequestCount(), 0);

  std::wstring description;
  EXPECT_FALSE(browser_->InvokePageFunction(std::wstring(kPageFunction), std::wstring(kShowContentText), &description));
  EXPECT_FALSE(description.empty());

  // The window runs on: its timers still fire.
  ASSERT_TRUE(window_.SetTimer(browser_, 7, 10));
  toolkit::MessageLoop::Instance().RunFor(std::chrono::milliseconds(200));
  EXPECT_GT(window_.timerTicks, 0);
}

}  // namespace
}  // namespace banner
