#pragma once
// KivWnd: the installer's main window. It shows one of four pages (before,
// downloading, after, failed), lets the user accept the terms, choose the
// folder and language and start the installation, shows the progress and
// the tray icon, and receives the manager's reports. It wires the pure
// parts (agreement_line.h, progress_tick.h, attention_blink.h,
// prompt_catalogue.h) to the controls of "skin.xml" and to its messages.
//
// The run itself (the prepare, download and install threads, the retries'
// redownloads, the install-finished step, the end of the run) plugs in
// through the protected hooks below.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/lang_text_format.h"
#include "manager/kiv_notify_handler.h"
#include "ui/banner/browser_event_handler.h"
#include "ui/attention_blink.h"
#include "ui/progress_tick.h"
#include "ui/prompt_catalogue.h"
#include "ui/toolkit/window.h"
#include "ui/tray_icon.h"

class CAnalyticsEvents;
class CMaskWnd;
class KivMgr;
class LangTable;
class RunStats;

namespace toolkit {
class CheckBox;
class ComboBox;
class Edit;
class ProgressBar;
}  // namespace toolkit

class KivWnd : public toolkit::Window, public KivNotifyHandler, public banner::CWebBrowserEventHandler {
 public:
  KivWnd(KivMgr& mgr, LangTable& lang, RunStats& stats, CAnalyticsEvents& analytics);
  // Ends the run's threads (they notice the exit within a second).
  ~KivWnd() override;

  // The analytics collectors (the deployment's unless set before the
  // window is created).
  void SetCollectorUrls(std::vector<std::string> urls) { collectorUrls_ = std::move(urls); }

  std::string LayoutFile() const override { return "skin.xml"; }
  std::wstring WindowClassName() const override { return L"KIV"; }
  void OnInit() override;
  // Logs the moment the user first sees the window (the first page's wait
  // is measured from it, bench/user_wait.py).
  void OnFirstOnScreen() override;
  void OnNotify(const toolkit::Notify& notify) override;
  bool HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
  bool FilterKey(uint32_t virtualKey) override;
  toolkit::HitArea HitTest(toolkit::Point point) override;
  void OnCopyData(const std::string& bytes) override;
  std::unique_ptr<toolkit::Control> CreateControl(const std::wstring& kind) override;

  // The banner's browser (its own thread on the simulated machine).
  void NavigateError(banner::CWebBrowserExUI& browser, const std::wstring& url, bool topLevel, int status) override;
  void DocumentComplete(banner::CWebBrowserExUI& browser, const std::wstring& url) override;

  // The manager's reports, on engine and install threads.
  void OnFinished(DownTask& task, int result) override;
  void OnDownloadProgress(int64_t totalBytes, int64_t doneBytes, int taskCount, int tasksWithProgress) override;
  void OnInstall(DownTask& task, int code) override;

  void ShowPageBefore();
  void ShowPageDownloading();
  void ShowPageAfter();
  void ShowPageFailed();
  // 0 folded, 1 settings, 2 licence, 3 privacy in the terms area.
  void ShowExtendAera(int mode);
  void LayOutAgreementLine();
  void FilterLanglist(const std::wstring& languagesText);

  // The message box: 1 ok, 2 cancel, 8 close. An empty title takes the
  // type's default; an empty button text hides the button.
  int ShowMessageBox(int type, const std::wstring& title, const std::wstring& content, const std::wstring& ok,
                     const std::wstring& cancel);
  // A prompt of the catalogue, its content filled with `values`; raises
  // "pop_view" for prompts that name a page (the caller raises
  // "pop_click" with the button word its answer means).
  int ShowPrompt(Prompt prompt, const std::vector<LangTextValue>& values = {});

  // The installed product's version against the service's: an installed
  // version that is not older asks whether to overwrite it; false when the
  // user declines.
  bool CheckInstalled();
  // True when the installed product is running (the user was told, and may
  // have brought it to the front).
  bool ShowProductRunningTip();
  // The pre-install folder check: protected folder, write access, disk
  // space, with their prompts; true when the installation may start.
  bool CheckInstallPath();
  // The disk-full prompt while `task` downloads (clean-up offered).
  void ShowDiskFullPrompt(DownTask& task);
  // The prompt that the product does not run on 32-bit Windows.
  void ShowNotSupportX86Prompt();

  // The retention offer when the first page is closed: -1 none shown, 1 the
  // installation was started, 2 the user gave up.
  int ShowRedeem();

  // The privacy box over this window: 1 agree, 2 not agree.
  int ShowPrivacyBox();
  bool TermsAccepted() const;

  // The progress timer, once the tasks are handed to the engine.
  void StartProgressDisplay();

  void MinimizeToTray();
  void RestoreFromTray();
  void SetTaskbarError();

  int CurrentHeight() const { return currentHeight_; }
  int ExtendMode() const { return extendMode_; }
  bool ExitRequested() const { return exitRequested_; }
  bool BannerComplete() const { return bannerComplete_; }
  bool BannerAbsent() const { return bannerAbsent_; }
  bool IsModalOpen() const { return modalOpen_; }
  bool IsTrayIconPresent() const { return tray_ && tray_->IsPresent(); }
  CMaskWnd* Mask() const { return mask_.get(); }
  int RetryCount() const;
  std::vector<int> RetryIds() const;

 protected:
  // The prepare thread runs (a test window stands in for it here).
  std::atomic<bool> prepareRunning_{false};

  // --- The run (worker threads and the end of the run) plugs in here.
  // WM_PREPARE_START: start the prepare thread unless it exists.
  virtual void StartPrepareThread();
  // WM_DOWNLOAD_START after the downloading page is shown.
  virtual void StartDownloadThread();
  // WM_INSTALL_FINISH.
  virtual void OnInstallFinished();
  // The install click once the terms are accepted (folder checks, prompts).
  virtual void StartInstall();
  // The close click on the first page (close confirmation, retention offer);
  // true when the window is to close.
  virtual bool ConfirmCloseBefore();
  // WM_EXIT_APP before the loop ends: shortcut, downloads, statistics.
  virtual void CloseKIV();
  // WM_COMMAND 520 from the tray menu.
  virtual void TrayExit();
  // WM_APPLY_FINISH from the retention-offer apply.
  virtual void OnApplyFinished();
  // WM_BANNER_SHOW from the download thread.
  virtual void ShowBanner();
  // The product and page operations of the end of the run.
  virtual bool StartProduct();
  virtual void OpenPostInstallPages();
  virtual void OpenPackagePage();
  virtual void OpenInstallErrorPage();
  // The failed page's send-report click (the support reporter).
  virtual void SendReport();
  // A terms page in the browser.
  virtual void OpenUrl(const std::wstring& url);
  // Waits up to `ms` for the prepare thread.
  virtual void WaitPrepareThread(int ms);
  // Whether a chosen folder may be the installation folder (protected
  // folders, prompting when refused).
  virtual bool CheckAdminPath(const std::wstring& folder);

  // Hides the window and posts WM_EXIT_APP with `closeType` recorded.
  void ExitWith(int closeType);
  void Track(const std::string& event, const std::string& property = "", const std::string& value = "");
  void ClickEvent(const std::string& button);

  KivMgr& mgr_;
  LangTable& lang_;
  RunStats& stats_;
  CAnalyticsEvents& analytics_;

 private:
  struct Controls;

  template <class T>
  T* Find(const std::wstring& name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  void FindControls();
  void SetPageTexts();
  void ShowFolder();
  void SetHeight(int height);
  int SettingsHeight() const;
  void ShowSettingsRow(bool shown);
  void NavigateLicense(const std::wstring& url, const std::wstring& userData);
  bool CompanionOffered() const;

  void OnClick(toolkit::Control* sender);
  void OnCloseClick();
  void OnEulaOrPrivacyClick(bool eula);
  void OnRunClick();
  void SelectFolder();
  void OnTimer(toolkit::Control* sender, int id);
  void OnProgressTick();
  void OnAttentionTick();
  void OnTrayNotify(intptr_t event);
  void OnSystemClose();
  // The retry rule of a failed download or install: true when the task
  // was put on the retry list.
  bool TakeRetry(DownTask& task, bool install);
  void MoveToFreeDisk(DownTask& task);
  // No retry left (on the UI thread): the failed page.
  void FailRun(bool install);
  std::wstring TipText(const wchar_t* key, bool withPercent) const;

  // --- Prompts (kiv_wnd_prompts.cpp).
  enum class FolderCheck;
  // A catalogue prompt with texts of its own (the retention offer's).
  int ShowPromptTexts(Prompt prompt, const std::wstring& title, const std::wstring& content);
  // "pop_click" with the prompt's page and the button word of the answer.
  void TrackPromptClick(Prompt prompt, const char* button);
  FolderCheck CheckFolder();
  FolderCheck AskForWritableFolder(const std::wstring& folder);
  FolderCheck AskForDiskSpace(const std::wstring& folder);
  int OfferProductValue();
  int OfferFreeMembership();
  // The redeem box; true (and the accepted address) when the user gave one.
  bool AskForRedeemEmail(std::string* email);

  // --- The run's threads (kiv_wnd_run_flow.cpp).
  void Prepare();
  void OnPrepared();
  void Download();
  // Steps of the download thread that read or change the window: run on
  // the UI thread; false when the run ends first.
  bool ResumeAccepted();
  std::wstring TakeRunChoices();
  void LoadBanner();
  void InstallMonitor();
  void RedownloadQueued();
  void InitAnalytics(const std::wstring& langCode);
  // Runs `work` on the UI thread and waits for it; false (and `work` not
  // run) when the run ends first. From worker threads only.
  bool RunOnUiThread(std::function<void()> work);
  void RunQueuedWork();
  // Sleeps up to `ms`, or until `ready` holds when the run's threads are
  // woken (WakeRunThreads); false when the run ends meanwhile.
  bool SleepUnlessExit(int ms, const std::function<bool()>& ready = nullptr);
  // Wakes the sleeping run threads to look again at what they wait for.
  void WakeRunThreads();
  // Sets the threads' stop signal and wakes them.
  void RequestExit();

  std::unique_ptr<Controls> c_;
  std::unique_ptr<TrayIcon> tray_;
  banner::CWebBrowserEventHandlerEx licenseHandler_;
  std::unique_ptr<CMaskWnd> mask_;
  std::wstring productName_, brand_, initialLanguageName_;
  int productId_ = 0;
  int width_ = 600;
  int currentHeight_ = 400;
  int extendMode_ = 0;
  std::atomic<bool> exitRequested_{false}, modalOpen_{false}, trayExitRequested_{false};

  // Progress display.
  std::atomic<int16_t> downloadPercent_{0};
  ProgressState progress_;
  int displayedPercent_ = 0;
  int installerPercent_ = 0;
  AttentionBlink blink_;

  int retryCount_ = 0;  // under retryLock_
  std::vector<int> retryIds_;
  mutable std::mutex retryLock_;

  // The run's threads.
  std::thread prepareThread_, downloadThread_, installThread_;
  std::atomic<bool> prepared_{false};       // the preparation and its window changes are done
  std::atomic<bool> installWork_{false};    // a download ended: the install monitor looks again
  std::atomic<bool> failedShown_{false};    // the failed page is up: the install monitor stops
  std::atomic<bool> downloadShown_{false};  // the downloading page is up
  std::atomic<bool> bannerComplete_{false}, bannerAbsent_{true};
  std::vector<std::string> collectorUrls_;
  struct UiWork;
  std::mutex uiWorkLock_;  // uiWork_
  std::deque<std::shared_ptr<UiWork>> uiWork_;
  std::condition_variable uiWorkDone_;

  // The retention gift's application and its result. Declared last: the
  // thread, which posts to this window, ends before anything else goes.
  std::atomic<int> applyResult_{0};
  std::jthread applyThread_;
};
