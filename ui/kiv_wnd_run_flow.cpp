// The main window's run: the prepare thread, the download thread with the
// banner, the install monitor, the end of the installation and the end of
// the run. Window and control changes that these threads decide are carried
// out on the UI thread (RunOnUiThread); the threads themselves touch only the
// manager, atomics and the retry list.
#include <chrono>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "platform/shell_tray.h"
#include "platform/windowing.h"
#include "system/desktop_shortcut.h"
#include "system/folders.h"
#include "system/installed_products.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "system/window_placement.h"
#include "telemetry/analytics_events.h"
#include "telemetry/analytics_setup.h"
#include "telemetry/run_stats.h"
#include "ui/banner/secure_protocols.h"
#include "ui/banner/web_browser_ex.h"
#include "ui/kiv_wnd.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/mask_wnd.h"
#include "ui/run_retry_rule.h"
#include "ui/window_messages.h"

namespace {

constexpr const char* kAnalyticsProject = "UA_Kiv_Web";
constexpr const char* kAnalyticsTid = "UA-Kiv-Web";
constexpr const wchar_t* kShowContent =
    L"{\"action\":\"TW_APP_SHOW_CONTENT\",\"mode\":\"app_no_resp\",\"session_id\":\"1234567\",\"version\":\"1.0\","
    L"\"params\":{}}";
constexpr int kPrepareWaitStepMs = 500;
constexpr int kBannerPollMs = 10;
constexpr int kInstallPollMs = 1000;

void JoinIfRunning(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

struct KivWnd::UiWork {
  std::function<void()> work;
  bool done = false;
};

KivWnd::~KivWnd() {
  RequestExit();
  // The browser controls live on in the window's control tree after this
  // object (and its license handler) are gone, their pages' fetches raising
  // events on threads of their own: detached first, each waits for those.
  for (toolkit::Control* browser : {c_ ? c_->banner : nullptr, c_ ? c_->license : nullptr}) {
    if (auto* control = dynamic_cast<banner::CWebBrowserExUI*>(browser)) control->SetEventHandler(nullptr);
  }
  mgr_.SetNotifyHandler(nullptr);
  JoinIfRunning(prepareThread_);
  JoinIfRunning(downloadThread_);
  JoinIfRunning(installThread_);
}

std::unique_ptr<toolkit::Control> KivWnd::CreateControl(const std::wstring& kind) {
  return banner::CWebBrowserExUI::CreateForTag(kind);
}

// --- Handing work to the UI thread.

bool KivWnd::RunOnUiThread(std::function<void()> work) {
  auto item = std::make_shared<UiWork>();
  item->work = std::move(work);
  std::unique_lock<std::mutex> hold(uiWorkLock_);
  if (exitRequested_) return false;
  uiWork_.push_back(item);
  hold.unlock();
  Post(kWmRunUiWork);
  hold.lock();
  // The UI thread runs the work or, when the run ends, drops it.
  uiWorkDone_.wait(hold, [&] { return item->done || exitRequested_; });
  return item->done;
}

void KivWnd::RunQueuedWork() {
  for (;;) {
    std::shared_ptr<UiWork> item;
    {
      std::lock_guard<std::mutex> hold(uiWorkLock_);
      if (uiWork_.empty()) return;
      item = uiWork_.front();
      uiWork_.pop_front();
    }
    if (!exitRequested_) item->work();
    {
      std::lock_guard<std::mutex> hold(uiWorkLock_);
      item->done = true;
    }
    uiWorkDone_.notify_all();
  }
}

void KivWnd::RequestExit() {
  {
    // Under the lock: a thread between its check and its wait still wakes.
    std::lock_guard<std::mutex> hold(uiWorkLock_);
    exitRequested_ = true;
  }
  uiWorkDone_.notify_all();
}

bool KivWnd::SleepUnlessExit(int ms, const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> hold(uiWorkLock_);
  uiWorkDone_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return exitRequested_ || (ready && ready()); });
  return !exitRequested_;
}

void KivWnd::WakeRunThreads() {
  // Through the lock: a thread between its check and its wait still wakes.
  { std::lock_guard<std::mutex> hold(uiWorkLock_); }
  uiWorkDone_.notify_all();
}

void KivWnd::InitAnalytics(const std::wstring& langCode) {
  if (collectorUrls_.empty()) collectorUrls_ = CollectorUrls(kAnalyticsProject);
  ::InitAnalytics(analytics_, collectorUrls_, kAnalyticsTid,
                  {mgr_.productConfig.SceneCode, mgr_.productConfig.ProductID, mgr_.runtimeConfig.version,
                   mgr_.productConfig.Channel, mgr_.productConfig.ProductBrand, langCode});
}

// --- The prepare thread.

void KivWnd::StartPrepareThread() {
  if (prepareThread_.joinable()) return;
  prepareRunning_ = true;
  prepareThread_ = std::thread([this] {
    Prepare();
    prepareRunning_ = false;
  });
}

void KivWnd::Prepare() {
  mgr_.PrepareDown();
  if (exitRequested_) return;
  if (!RunOnUiThread([this] { OnPrepared(); })) return;
  prepared_ = true;
  WakeRunThreads();
  if (!IsWow64() && mgr_.IsNotSupportX86()) {
    RunOnUiThread([this] {
      ShowNotSupportX86Prompt();
      ExitWith(12);
    });
  }
}

void KivWnd::OnPrepared() {
  NavigateLicense(mgr_.LicensePage(), L"");
  if (mgr_.runConfig.Get(&RunConfig::InstallPath).empty()) {
    mgr_.runConfig.Set(&RunConfig::InstallPath, mgr_.defaultInstallBase);
  }
  ShowFolder();
  FilterLanglist(mgr_.LanguageList());
  InitAnalytics(lang_.CodeOfLanguage(lang_.CurrentLanguage()));
  if (CompanionOffered()) {
    Log(3, "[INFO] show ext install.");
    std::wstring offer = lang_.GetTextOrEmpty(L"Lbl_Install_Msw");
    if (!offer.empty()) {
      c_->extInstall->SetText(offer);
      if (currentHeight_ == kSettingsHeight) ShowExtendAera(1);
    }
  }
}

void KivWnd::WaitPrepareThread(int ms) {
  for (int waited = 0; waited < ms && prepareRunning_ && !exitRequested_; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// --- The download thread.

void KivWnd::StartDownloadThread() {
  // Each run posts WM_DOWNLOAD_START once; a second one while the first
  // thread lives starts nothing.
  if (downloadThread_.joinable()) return;
  downloadThread_ = std::thread([this] { Download(); });
}

void KivWnd::Download() {
  Log(3, "[INFO] KivWnd Download");
  stats_.SetText("preinstalled", IsProductInstalled(brand_, static_cast<uint32_t>(productId_)) ? L"1" : L"0");
  while (!prepared_) {
    if (exitRequested_ || !SleepUnlessExit(kPrepareWaitStepMs, [this] { return prepared_.load(); })) {
      Log(2, "[WARN] KivWnd Download, stop.");
      return;
    }
  }
  Log(3, "[INFO] KivWnd Download, call kiv mgr.");
  if (!ResumeAccepted()) return;
  std::wstring langCode = TakeRunChoices();
  if (exitRequested_) return;
  mgr_.BuildInstallPara(langCode);
  for (int kind : kInstallKindOrder) mgr_.StartDownTask(kind);
  mgr_.WriteRunConfig();
  RunOnUiThread([this] { StartProgressDisplay(); });
  if (!installThread_.joinable()) {
    Log(3, "[INFO] KivWnd Download, create install thread.");
    installThread_ = std::thread([this] { InstallMonitor(); });
  }
  LoadBanner();
}

bool KivWnd::ResumeAccepted() {
  if (mgr_.runConfig.Get(&RunConfig::Status) != L"1") return true;
  bool accepted = false;
  if (!RunOnUiThread([&] { accepted = CheckInstallPath(); })) return false;
  if (accepted) return true;
  Log(2, "[WARN] KivWnd Download, stop resume.");
  RunOnUiThread([this] { ShowPageBefore(); });
  mgr_.DeleteRunConfig();
  return false;
}

std::wstring KivWnd::TakeRunChoices() {
  std::wstring langCode;
  RunOnUiThread([&] {
    if (CompanionOffered()) {
      mgr_.runConfig.Set(&RunConfig::AgreeExtInstall, c_->extInstall->IsSelected() ? L"1" : L"");
    }
    const std::wstring langName = lang_.CurrentLanguage();
    langCode = lang_.CodeOfLanguage(langName);
    Log(3, "[INFO] lang_name=[%s], lang_code=[%s]", WideToAnsi(langName).c_str(), WideToAnsi(langCode).c_str());
    if (langName != initialLanguageName_) {
      InitAnalytics(langCode);
      Track("language_changed");
    }
    const std::wstring installPath = mgr_.runConfig.Get(&RunConfig::InstallPath);
    if (WithBackslash(installPath) != WithBackslash(mgr_.defaultInstallBase)) {
      Log(3, "[INFO] install folder changed 1.");
      Track("installation_folder_changed");
    }
  });
  return langCode;
}

void KivWnd::LoadBanner() {
  const std::wstring url = mgr_.BannerUrl();
  Log(3, "[INFO] KivWnd Download, banner url=[%s].", WideToAnsi(url).c_str());
  auto* browser = dynamic_cast<banner::CWebBrowserExUI*>(c_->banner);
  banner::SecureProtocolsChange protocols;
  if (url.empty() || !browser) {
    bannerAbsent_ = true;
    bannerComplete_ = true;
  } else {
    bannerAbsent_ = false;
    bannerComplete_ = false;
    protocols.Widen();
    browser->SetUserData(L"banner");
    browser->Navigate(url);
    browser->Refresh();
  }
  // A banner that failed to load has settled too: waiting on would keep
  // the user's protocol setting changed until the run ends.
  while (!exitRequested_ && !bannerComplete_ && !bannerAbsent_) SleepUnlessExit(kBannerPollMs);
  if (bannerComplete_ && !bannerAbsent_ && downloadShown_ && !exitRequested_) Post(WM_BANNER_SHOW);
  if (protocols.Changed()) {
    Log(3, "[INFO] recover tls.");
    protocols.Restore();
  }
}

void KivWnd::ShowBanner() {
  auto* browser = dynamic_cast<banner::CWebBrowserExUI*>(c_->banner);
  if (!browser || !downloadShown_) return;
  browser->SetVisible(true);
  browser->Place();
  std::wstring description;
  if (!browser->InvokePageFunction(L"TWAppInvoke", kShowContent, &description) && !description.empty()) {
    Log(3, "[INFO] bstrDescription = %s", WideToAnsi(description).c_str());
  }
}

void KivWnd::NavigateError(banner::CWebBrowserExUI& browser, const std::wstring&, bool topLevel, int) {
  if (&browser == c_->banner && topLevel) bannerAbsent_ = true;
}

void KivWnd::DocumentComplete(banner::CWebBrowserExUI& browser, const std::wstring& url) {
  const std::wstring userData = browser.UserData();
  Log(3, "[INFO] DocumentComplete userdata = %s", WideToAnsi(userData).c_str());
  Log(3, "[INFO] DocumentComplete: %s", WideToAnsi(url).c_str());
  if (!mgr_.BannerUrl().empty() && userData == L"banner") {
    Log(3, "[INFO] DocumentComplete");
    bannerComplete_ = true;
  }
}

// --- The install monitor.

void KivWnd::InstallMonitor() {
  while (!exitRequested_ && !failedShown_) {
    if (InstallKindsInOrder([this](int kind) { return !exitRequested_ && mgr_.InstallTask(kind); })) {
      Log(3, "[INFO] KivWnd Install success.");
      mgr_.DeleteRunConfig();
      Post(WM_INSTALL_FINISH);
      break;
    }
    RedownloadQueued();
    // Until the next look, or at once when a download ends meanwhile: its
    // package is installed without waiting out the poll.
    SleepUnlessExit(kInstallPollMs, [this] { return installWork_.exchange(false); });
  }
  RunOnUiThread([this] { KillTimer(c_->progress, kProgressTimer); });
}

void KivWnd::RedownloadQueued() {
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> hold(retryLock_);
    ids.swap(retryIds_);
  }
  for (int id : ids) {
    Log(2, "[WARN] KivWnd Install, retry down task, task_id=[%d]", id);
    mgr_.RedownloadTask(id);
  }
}

// --- The end of the installation and of the run.

void KivWnd::OnInstallFinished() {
  if (mgr_.forkMode) {
    const auto host = static_cast<platform::WindowHandle>(mgr_.hostHwnd);
    const bool hostLives = host != 0 && platform::GetWindowClassNameOf(host) == WindowClassName();
    if (mgr_.HasCompanionForkItem() && !hostLives) mgr_.StartCompanion();
    ExitWith(0);
    return;
  }
  ShowPageAfter();
  if (tray_) tray_->Remove();
  Show(true);
  platform::SetTaskbarProgress(Handle(), platform::TaskbarState::kNormal, 100);
  platform::SetWindowTopmost(Handle(), true);
  platform::SetWindowTopmost(Handle(), false);
  SetTimer(c_->run, kAttentionTimer, 500);
}

void KivWnd::TrayExit() {
  Log(3, "[INFO] HandleCustomMessage exit.");
  ClickEvent("tray_exit");
  trayExitRequested_ = true;
  if (c_->download->IsVisible()) {
    if (tray_) tray_->Remove();
    Show(false);
    if (mask_) mask_->Show(false);
    return;
  }
  if (c_->before->IsVisible()) {
    if (!IsProductInstalled(brand_, static_cast<uint32_t>(productId_))) {
      Log(2, "[WARN] HandleCustomMessage exit, get product installed failed.");
      if (ShowPrompt(Prompt::kCloseConfirmation) != 1) return;
    }
  } else if (c_->after->IsVisible()) {
    OpenPostInstallPages();
  }
  Log(3, "[INFO] HandleCustomMessage exit!");
  ExitWith(1);
}

void KivWnd::CloseKIV() {
  const bool after = c_->after->IsVisible();
  Log(3, "[INFO] KivWnd CloseKIV, page_visible=[%d][%d][%d][%d].", c_->before->IsVisible() ? 1 : 0,
      c_->download->IsVisible() ? 1 : 0, after ? 1 : 0, c_->failed->IsVisible() ? 1 : 0);
  if (after) {
    DeleteSelfDesktopShortcut();
  } else if (!mgr_.forkMode) {
    const std::wstring self = GetSelfPath();
    const size_t slash = self.find_last_of(L'\\');
    if (slash != std::wstring::npos) CreateDesktopShortcut(self.substr(slash + 1), self.substr(0, slash));
  }
  mgr_.StopDownTasks();
  stats_.SetText("selectlang", lang_.CodeOfLanguage(mgr_.runConfig.Get(&RunConfig::SelectLang)));
  if (mgr_.FillStatistics()) SendRunStatistics();
  analytics_.RequestStop();
}
