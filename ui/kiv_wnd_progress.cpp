// The main window's progress display, tray icon, taskbar button and the
// manager's reports.
#include <cwchar>

#include "config/lang_table.h"
#include "manager/down_task.h"
#include "manager/kiv_mgr.h"
#include "manager/package_choice.h"
#include "platform/shell_tray.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "system/window_placement.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/mask_wnd.h"
#include "ui/out_of_retries_event.h"
#include "ui/window_messages.h"

namespace {

constexpr int kMaxRetries = 8;
constexpr int kNotEnoughDiskSpace = 10;
constexpr int kCancelled = 13;
constexpr int kProductKind = 2;

std::wstring PercentText(int percent) { return std::to_wstring(percent) + L"%"; }

}  // namespace

void KivWnd::OnTimer(toolkit::Control* sender, int id) {
  if (id == kProgressTimer) {
    OnProgressTick();
  } else if (id == kAttentionTimer) {
    OnAttentionTick();
  } else if (id == kLicenseTimer && sender == c_->license) {
    NavigateLicense(mgr_.LicensePage(), L"");
    KillTimer(sender, id);
  }
}

void KivWnd::StartProgressDisplay() { SetTimer(c_->progress, kProgressTimer, 1000); }

void KivWnd::OnProgressTick() {
  ProgressFacts facts;
  facts.downloadPercent = downloadPercent_.load();
  facts.messageBoxOpen = modalOpen_;
  facts.installSeconds = InstallSecondsOf(mgr_.productConfig.InstallTime);
  facts.installerPercent = installerPercent_;
  facts.packageSize = std::wcstoll(mgr_.runtimeConfig.filesize.c_str(), nullptr, 10);
  ProgressView view = ProgressTick(facts, &progress_);
  displayedPercent_ = view.displayedPercent;
  if (view.fromInstaller) Log(3, "[INFO] transfer install progress = %d", view.barPercent);
  c_->progress->SetValue(view.barPercent);
  c_->progressValue->SetText(PercentText(view.barPercent));
  std::wstring format = lang_.GetText(view.installing ? L"new_install_time_tip" : L"new_download_time_tip");
  c_->waitTip->SetVisible(false);
  c_->progressTip->SetText(FormatLangText(format, {view.remainingMinutes, view.remainingSeconds}));
  platform::SetTaskbarProgress(Handle(), platform::TaskbarState::kNormal, view.taskbarPercent);
  if (tray_ && tray_->IsPresent()) tray_->UpdateTip(TipText(L"TrayIconTip2", true));
}

void KivWnd::OnAttentionTick() {
  bool focused = platform::IsWindowVisibleNow(Handle()) && Focused() != nullptr;
  if (std::optional<int> value = blink_.Tick(focused)) {
    platform::SetTaskbarProgress(Handle(), platform::TaskbarState::kNormal, *value);
  }
}

std::wstring KivWnd::TipText(const wchar_t* key, bool withPercent) const {
  std::vector<LangTextValue> values{productName_};
  if (withPercent) values.insert(values.end(), {displayedPercent_, std::wstring(L"%")});
  return FormatLangText(lang_.GetText(key), values);
}

void KivWnd::MinimizeToTray() {
  std::wstring tip = c_->before->IsVisible()  ? TipText(L"TrayIconTip1", false)
                     : c_->after->IsVisible() ? TipText(L"TrayIconTip3", false)
                                              : TipText(L"TrayIconTip2", true);
  if (!tray_ || !tray_->Add(tip, productName_)) return;
  Show(false);
  if (mask_) mask_->Show(false);
}

void KivWnd::RestoreFromTray() {
  platform::ShowWindowAs(Handle(), platform::kSwRestore);
  Show(true);
  platform::SetForegroundWindowTo(Handle());
  CenterWindowOnScreen(Handle());
  platform::SetFocusTo(Handle());
  if (tray_) tray_->Remove();
  if (mask_ && c_->download->IsVisible()) {
    platform::WindowRect rect = WindowRect();
    mask_->Move(rect.left, rect.top);
    mask_->Show(true);
  }
}

void KivWnd::OnTrayNotify(intptr_t event) {
  switch (event) {
    case kTrayLButtonUp:
    case kTrayLButtonDblClk:
    case kTrayRButtonDblClk:
    case kTrayBalloonClick:
      RestoreFromTray();
      break;
    case kTrayRButtonUp:
      platform::ShowTrayMenu(Handle(), lang_.GetText(L"TrayMenuTxt"), kTrayExitCommand);
      break;
    default:
      break;
  }
}

void KivWnd::SetTaskbarError() { platform::SetTaskbarProgress(Handle(), platform::TaskbarState::kError, 100); }

// --- The manager's reports.

void KivWnd::OnDownloadProgress(int64_t totalBytes, int64_t doneBytes, int taskCount, int tasksWithProgress) {
  if (totalBytes <= 0 || taskCount <= 0) return;
  // Downloads fill 0..70 of the bar. 70 rather than 100 x 0.7: 0.7 has no
  // exact binary value, and on the 32-bit build's x87 arithmetic a complete
  // download would come out at 69.999... and stop the bar at 69.
  double share = static_cast<double>(tasksWithProgress) / taskCount;
  auto percent = static_cast<int16_t>(share * static_cast<double>(doneBytes) * 70 / static_cast<double>(totalBytes));
  downloadPercent_ = percent;
  stats_.SetInt("downgrogress", percent);
}

void KivWnd::OnFinished(DownTask& task, int result) {
  Log(3, "[INFO] KivWnd OnFinished, result=[%d].", result);
  if (result == 0) {
    // Its package is installed now, not at the install monitor's next
    // look; a failed download's retry keeps the monitor's pace.
    installWork_ = true;
    WakeRunThreads();
    return;
  }
  if (result == kCancelled) {
    // Only the product's cancel is the user's close; the others follow it.
    if (task.kind == kProductKind) {
      Log(3, "[INFO] user cancel download, close.");
      stats_.SetInt("closetype", 11);
      Post(WM_EXIT_APP);
    }
    return;
  }
  if (result == kNotEnoughDiskSpace) MoveToFreeDisk(task);
  if (TakeRetry(task, false)) return;
  if (trayExitRequested_) {
    Log(3, "[INFO] KivWnd OnFinished, tray exit.");
    stats_.SetInt("closetype", 1);
    Post(WM_EXIT_APP);
    return;
  }
  Log(2, "[WARN] KivWnd OnFinished, last retry failed!");
  TrackOutOfRetries(analytics_, task, result, false, mgr_.resumeFlag);
  Post(kWmRunFailed, 0, 0);
}

// Another disk with room for the package, else (not in fork mode) the
// disk-full prompt; the reporting engine thread waits for the answer.
void KivWnd::MoveToFreeDisk(DownTask& task) {
  const std::wstring folder = mgr_.GetMaxFreeDiskFolder();
  if (!folder.empty()) {
    Log(3, "[INFO] downloading, change save folder=[%s].", WideToAnsi(folder).c_str());
    task.saveFolder = folder;
  } else if (!mgr_.forkMode) {
    RunOnUiThread([this, &task] { ShowDiskFullPrompt(task); });
  }
}

void KivWnd::OnInstall(DownTask& task, int code) {
  Log(3, "[INFO] KivWnd OnInstall, code=[%d].", code);
  if (code == 0 || TakeRetry(task, true)) return;
  if (trayExitRequested_) {
    stats_.SetInt("closetype", 1);
    Post(WM_EXIT_APP);
  } else if (task.forceInstall) {
    Log(2, "[WARN] KivWnd OnInstall, last retry failed!");
    TrackOutOfRetries(analytics_, task, code, true, mgr_.resumeFlag);
    Post(kWmRunFailed, 0, 1);
  } else {
    stats_.SetTaskInstallError(task.id, code);
  }
}

bool KivWnd::TakeRetry(DownTask& task, bool install) {
  std::lock_guard<std::mutex> hold(retryLock_);
  if (retryCount_ >= kMaxRetries) return false;
  retryIds_.push_back(task.id);
  if (install) {
    task.installRetryCount = task.installRetryCount + 1;
  } else {
    task.downloadRetryCount = task.downloadRetryCount + 1;
  }
  ++retryCount_;
  Log(3, install ? "[INFO] KivWnd OnInstall, retry=[%d]." : "[INFO] KivWnd OnFinished, retry=[%d].", retryCount_);
  if (!install) stats_.SetInt("retry", retryCount_);
  return true;
}

void KivWnd::FailRun(bool install) {
  Log(3, "[INFO] run failed after its last %s retry.", install ? "install" : "download");
  if (mgr_.forkMode) {
    ExitWith(8);
    return;
  }
  if (tray_) tray_->Remove();
  Show(true);
  CenterWindowOnScreen(Handle());
  ShowPageFailed();
  SetTaskbarError();
}

int KivWnd::RetryCount() const {
  std::lock_guard<std::mutex> hold(retryLock_);
  return retryCount_;
}

std::vector<int> KivWnd::RetryIds() const {
  std::lock_guard<std::mutex> hold(retryLock_);
  return retryIds_;
}
