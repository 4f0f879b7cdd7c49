#pragma once
// The main window built from the embedded skin, with a manager, a language
// table and run statistics of its own, and the run's threads and its end
// (CloseKIV) left out: the hooks only record that they were asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "platform/testing/machine_fixture.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/banner/web_browser_ex.h"
#include "ui/kiv_wnd.h"
#include "ui/toolkit/headless_driver.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/progress_bar.h"
#include "ui/window_messages.h"

namespace kiv_wnd_testing {

using toolkit::HeadlessDriver;
using toolkit::MessageLoop;

class RecordingKivWnd : public KivWnd {
 public:
  using KivWnd::KivWnd;
  std::vector<std::string> hooks;
  // As if the prepare thread were still at work.
  void SetPreparing(bool preparing) { prepareRunning_ = preparing; }

 protected:
  void StartPrepareThread() override { hooks.push_back("prepare"); }
  void StartDownloadThread() override { hooks.push_back("download"); }
  void CloseKIV() override { hooks.push_back("close"); }
};

// The toolkit window of this process with that class and title.
inline toolkit::Window* TopWindow(const wchar_t* className, const wchar_t* title) {
  return MessageLoop::Instance().Find(platform::FindTopLevelWindow(className, title));
}

class KivWndTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(lang_.loadLangXML(L"Tarn"));
    ASSERT_TRUE(skin_.OpenResource());
    BuildWindow();
  }
  void TearDown() override {
    DropWindow();
    MachineTest::TearDown();
  }

  // The analytics queue, the manager and the window on the current machine;
  // `configure` sets the manager up before the window copies from it.
  void BuildWindow(const std::function<void(KivMgr&)>& configure = {}) {
    events_ = std::make_unique<CAnalyticsEvents>(Scratch());
    mgr_ = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
    mgr_->productConfig.ProductID = L"1001";
    mgr_->productConfig.ProductName = L"Tarn Editor";
    mgr_->productConfig.ProductBrand = L"Tarnwick";
    mgr_->productConfig.InstallTime = L"120";
    mgr_->runtimeConfig.filesize = L"1073741824";
    mgr_->productConfig.Url_License = L"http://127.0.0.1:1/licence";
    // A folder the install click's checks accept.
    mgr_->runConfig.Set(&RunConfig::InstallPath, Scratch());
    if (configure) configure(*mgr_);
    window_ = std::make_unique<RecordingKivWnd>(*mgr_, lang_, stats_, *events_);
    ASSERT_TRUE(window_->Create(skin_, 0, L"KIV"));
    window_->Show(true);
    MessageLoop::Instance().RunPending();
    // The licence page's one-off 10 ms timer: fired before any test begins.
    MessageLoop::Instance().RunFor(std::chrono::milliseconds(50));
  }
  // The window, the manager and the queue go, in that order.
  void DropWindow() {
    window_.reset();
    mgr_.reset();
    events_.reset();
  }

  std::wstring Text(const wchar_t* key) const { return lang_.GetText(key); }
  void ShowDownloadingPage() {
    window_->Post(WM_DOWNLOAD_START);
    MessageLoop::Instance().RunPending();
  }
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(user_().FireTimer(L"progress_download", kProgressTimer));
  }
  int Bar() const { return dynamic_cast<toolkit::ProgressBar*>(window_->FindControl(L"progress_download"))->Value(); }
  HeadlessDriver user_() { return HeadlessDriver(*window_); }
  banner::CWebBrowserExUI& LicenseBrowser() const {
    return *dynamic_cast<banner::CWebBrowserExUI*>(window_->FindControl(L"web_license"));
  }
  bool Visible() const { return platform::IsWindowVisibleNow(window_->Handle()); }

  RunStats stats_;
  std::unique_ptr<CAnalyticsEvents> events_;
  std::unique_ptr<KivMgr> mgr_;
  LangTable lang_;
  toolkit::SkinArchive skin_;
  std::unique_ptr<RecordingKivWnd> window_;
};

}  // namespace kiv_wnd_testing
