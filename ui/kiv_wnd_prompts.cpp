// The main window's prompts: the message box, the checks that run when the
// user starts the installation (installed version, running product, the
// installation folder), the close flow of the first page with the retention
// offer and its application, and the prompts of the download (disk full)
// and of the preparation (32-bit Windows). All of them run on the UI thread.
#include "config/lang_table.h"
#include "manager/down_task.h"
#include "manager/kiv_mgr.h"
#include "platform/windowing.h"
#include "system/disk_cleanup.h"
#include "system/folders.h"
#include "system/installed_products.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "system/process_search.h"
#include "system/text_convert.h"
#include "system/text_trim.h"
#include "system/version.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/mask_wnd.h"
#include "ui/message_box_wnd.h"
#include "ui/redeem_box_wnd.h"
#include "ui/window_messages.h"

namespace {

constexpr int kPrepareWaitMs = 5000;
constexpr const char* kMembershipPage = "free_membership_benefits";

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The last component of a file or folder path written with either slash.
std::wstring LastComponent(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path.substr(path.rfind(L'\\') + 1);  // npos + 1 is 0: the whole text
}

}  // namespace

// One pass of the installation folder check.
enum class KivWnd::FolderCheck { kAccepted, kRefused, kAgain };

// --- Message boxes.

int KivWnd::ShowMessageBox(int type, const std::wstring& title, const std::wstring& content, const std::wstring& ok,
                           const std::wstring& cancel) {
  if (!Skin()) return 0;
  std::wstring shownTitle = title;
  if (shownTitle.empty() && *DefaultTitleKey(type)) shownTitle = lang_.GetText(DefaultTitleKey(type));
  modalOpen_ = true;
  CMessageBoxWnd box(shownTitle, type, content, ok, cancel);
  int result = 0;
  if (box.Create(*Skin(), Handle(), L"messagebox")) {
    box.Center();
    // Over the mask and whatever the user works in while the download runs.
    if (c_->download->IsVisible()) platform::SetWindowTopmost(box.Handle(), true);
    result = box.ShowModal();
  } else {
    Log(1, "[ERROR] message box not created.");
  }
  modalOpen_ = false;
  return result;
}

int KivWnd::ShowPrompt(Prompt prompt, const std::vector<LangTextValue>& values) {
  const PromptSpec& spec = PromptSpecOf(prompt);
  auto text = [this](const wchar_t* key) { return *key ? lang_.GetText(key) : std::wstring(); };
  std::wstring content = text(spec.content);
  if (*spec.contentMore) content += L" " + text(spec.contentMore);
  return ShowPromptTexts(prompt, text(spec.title), FormatLangText(content, values));
}

int KivWnd::ShowPromptTexts(Prompt prompt, const std::wstring& title, const std::wstring& content) {
  const PromptSpec& spec = PromptSpecOf(prompt);
  auto text = [this](const wchar_t* key) { return *key ? lang_.GetText(key) : std::wstring(); };
  if (*spec.page) analytics_.Track("pop_view", "page", spec.page);
  return ShowMessageBox(spec.type, title, content, text(spec.ok), text(spec.cancel));
}

void KivWnd::TrackPromptClick(Prompt prompt, const char* button) {
  analytics_.TrackPopClick(PromptSpecOf(prompt).page, button);
}

// --- The install click.

void KivWnd::StartInstall() {
  KillTimer(c_->run, kAttentionTimer);
  WaitPrepareThread(kPrepareWaitMs);
  if (!CheckInstalled() || ShowProductRunningTip()) return;
  stats_.EnableReport();
  stats_.SetText("isjoinexp", L"1");
  mgr_.runConfig.Set(&RunConfig::JoinExp, L"1");
  if (!CheckInstallPath()) return;
  std::wstring folder = c_->installDir->Text();
  Log(3, "[INFO] install path=[%s].", WideToAnsi(folder).c_str());
  folder = WithBackslash(folder);
  if (!folder.empty() && !CreateFolderChain(folder)) {
    Log(2, "[WARN] install path no exist.");
    ShowPrompt(Prompt::kInvalidFolder);
    return;
  }
  mgr_.runConfig.Set(&RunConfig::InstallPath, folder);
  Post(WM_DOWNLOAD_START);
}

bool KivWnd::CheckInstalled() {
  const std::wstring installed = GetInstalledVersion(brand_, static_cast<uint32_t>(productId_));
  const std::wstring server = mgr_.ServerVersion();
  const int cmp = CompareVersion(server, installed);
  Log(3, "[INFO] server_ver=[%s], installed_ver=[%s], cmp=[%d]", WideToAnsi(server).c_str(),
      WideToAnsi(installed).c_str(), cmp);
  if (cmp >= 1 || installed.empty()) return true;
  Log(3, "[INFO] installed.");
  Track("downloader_cover_pop");
  const bool overwrite = ShowPrompt(Prompt::kOverwrite) == 1;
  Log(3, overwrite ? "[INFO] installed tipmsg btn_ok." : "[INFO] installed tipmsg btn_cancel.");
  analytics_.TrackCover(WideToAnsi(installed), overwrite ? "downloader_cover_yes" : "downloader_cover_no");
  return overwrite;
}

bool KivWnd::ShowProductRunningTip() {
  const auto id = static_cast<uint32_t>(productId_);
  std::wstring path = GetInstalledName(brand_, id);
  if (path.empty()) path = GetInstalledPath(brand_, id);
  const std::optional<uint32_t> running = FindProcessByImagePath(path);
  if (!running) return false;
  const std::wstring name = LastComponent(path);
  Log(3, "[INFO] show product running tip, product=[%s].", WideToAnsi(name).c_str());
  const int result = ShowPrompt(Prompt::kProductRunning, {name});
  Log(3, "[INFO] show product running tip, ret=[%d].", result);
  if (result == 1) {
    TrackPromptClick(Prompt::kProductRunning, "ok");
    BringProcessWindowToFront(*running);
  } else {
    TrackPromptClick(Prompt::kProductRunning, "close");
  }
  return true;
}

// --- The installation folder.

bool KivWnd::CheckAdminPath(const std::wstring& folder) {
  if (mgr_.IsAllowInstallAdminPath() || !IsProtectedInstallPath(folder)) return true;
  ShowPrompt(Prompt::kProtectedFolder);
  return false;
}

bool KivWnd::CheckInstallPath() {
  Log(3, "[INFO] check install path, begin.");
  FolderCheck check = FolderCheck::kAgain;
  while (check == FolderCheck::kAgain) check = CheckFolder();
  const bool accepted = check == FolderCheck::kAccepted;
  Log(3, "[INFO] check install path, end ret=[%d].", accepted ? 1 : 0);
  return accepted;
}

KivWnd::FolderCheck KivWnd::CheckFolder() {
  const std::wstring folder = TrimBlanks(c_->installDir->Text());
  if (!CheckAdminPath(folder)) return FolderCheck::kRefused;
  if (!IsFolderWritable(folder)) return AskForWritableFolder(folder);
  if (prepareRunning_) {
    // Still preparing after the click's bounded wait: the estimate would read
    // the save folder and package size that the preparation is writing. The
    // download's own full-disk prompt stands in for the check.
    Log(2, "[WARN] check install space skipped, preparation not done.");
    return FolderCheck::kAccepted;
  }
  if (mgr_.CheckInstallSpace(folder, true)) return FolderCheck::kAccepted;
  return AskForDiskSpace(folder);
}

KivWnd::FolderCheck KivWnd::AskForWritableFolder(const std::wstring& folder) {
  Log(2, "[WARN] check dir=[%s] no write access.", WideToAnsi(folder).c_str());
  if (ShowPrompt(Prompt::kFolderNotWritable) != 1) {
    Log(3, "[INFO] unavailable dir, close.");
    TrackPromptClick(Prompt::kFolderNotWritable, "close");
    return FolderCheck::kRefused;
  }
  TrackPromptClick(Prompt::kFolderNotWritable, "ok");
  Log(3, "[INFO] unavailable dir, call change location.");
  SelectFolder();
  return FolderCheck::kAgain;
}

KivWnd::FolderCheck KivWnd::AskForDiskSpace(const std::wstring& folder) {
  Log(3, "[INFO] show not enough disk space tip.");
  const int result = ShowPrompt(Prompt::kNoDiskSpace);
  Log(3, "[INFO] show not enough disk space tip, ret=[%d].", result);
  if (result == 1) {
    Log(3, "[INFO] call change location.");
    TrackPromptClick(Prompt::kNoDiskSpace, "change_install_location");
    SelectFolder();
    return FolderCheck::kAgain;
  }
  if (result == 2) {
    Log(3, "[INFO] call clean_mgr.");
    TrackPromptClick(Prompt::kNoDiskSpace, "clean_disk");
    Log(3, "[INFO] call clean_mgr, ret=[%d].", RunDiskCleanup(folder));
    mgr_.UpdateSaveFolder();
    return FolderCheck::kAgain;
  }
  Log(2, "[WARN] close not enough disk space tip.");
  TrackPromptClick(Prompt::kNoDiskSpace, "close");
  // Without room for the estimate the installation may still go on when the
  // package itself fits.
  if (mgr_.CheckInstallSpace(folder, false)) return FolderCheck::kAccepted;
  Log(1, "[ERROR] disk space less then package size.");
  return FolderCheck::kRefused;
}

// --- The prompts of the download and of the preparation.

void KivWnd::ShowDiskFullPrompt(DownTask& task) {
  Log(3, "[INFO] downing, show not enough disk space tip.");
  const int result = ShowPrompt(Prompt::kDiskFullWhileDownloading);
  Log(3, "[INFO] downloading, show not enough disk space tip, ret=[%d].", result);
  if (result != 1) {
    Log(2, "[WARN] downloading, close not enough disk space tip.");
    TrackPromptClick(Prompt::kDiskFullWhileDownloading, "close");
    return;
  }
  Log(3, "[INFO] downloading, call clean_mgr.");
  TrackPromptClick(Prompt::kDiskFullWhileDownloading, "clean_disk");
  Log(3, "[INFO] downloading, call clean_mgr, ret=[%d].", RunDiskCleanup(task.saveFolder));
}

void KivWnd::ShowNotSupportX86Prompt() {
  ShowPrompt(Prompt::kNotSupportX86);
  Log(3, "[INFO] not support x86, exit!");
}

// --- Closing the first page, and the retention offer.

bool KivWnd::ConfirmCloseBefore() {
  const int offer = ShowRedeem();
  if (offer != -1) return offer == 2;
  if (IsProductInstalled(brand_, static_cast<uint32_t>(productId_))) return true;
  Log(2, "[WARN] OnClick close, get product installed failed!");
  if (ShowPrompt(Prompt::kCloseConfirmation) == 1) return true;
  Log(3, "[INFO] OnClick close, tipmsg1 btn cancel.");
  return false;
}

int KivWnd::ShowRedeem() {
  const int type = mgr_.retention.GetOfferType();
  if (type == CRetentionClient::kNoOffer) {
    Log(3, "[INFO] ShowRedeem nRedeemType = 0 , no need show redeem");
    return -1;
  }
  Log(3, "[INFO] OnClick close, show redeem type=[%d].", type);
  if (type == CRetentionClient::kProductValue) return OfferProductValue();
  if (type == CRetentionClient::kFreeMembership) return OfferFreeMembership();
  return -1;
}

int KivWnd::OfferProductValue() {
  const std::wstring title = Utf8ToWide(mgr_.retention.GetOfferTitle());
  const std::wstring content = Utf8ToWide(mgr_.retention.GetOfferContent());
  if (title.empty() || content.empty()) return -1;
  if (ShowPromptTexts(Prompt::kProductValueOffer, title, content) != 1) {
    Log(3, "[INFO] OnClick close, btn give up.");
    TrackPromptClick(Prompt::kProductValueOffer, "give_up");
    return 2;
  }
  Log(3, "[INFO] OnClick close, btn continue install.");
  TrackPromptClick(Prompt::kProductValueOffer, "continue_to_install");
  if (!TermsAccepted() && ShowPrivacyBox() != 1) return 2;
  StartInstall();
  return 1;
}

int KivWnd::OfferFreeMembership() {
  std::string email;
  if (!AskForRedeemEmail(&email)) {
    Log(3, "[INFO] OnClick close, benefits, btn give up.");
    analytics_.TrackPopClick(kMembershipPage, "give_up");
    return 2;
  }
  Log(3, "[INFO] OnClick close, benefits, btn continue install.");
  analytics_.TrackPopClick(kMembershipPage, "continue_to_install");
  StartInstall();
  // At most one application runs: a second one waits for the first.
  applyThread_ = std::jthread([this, email] {
    applyResult_ = mgr_.retention.ApplyRetentionOffer(email);
    Post(WM_APPLY_FINISH);
  });
  return 1;
}

bool KivWnd::AskForRedeemEmail(std::string* email) {
  const std::wstring content = Utf8ToWide(mgr_.retention.GetOfferContent());
  if (content.empty()) Log(1, "[ERROR] strContent is empty");
  analytics_.Track("pop_view", "page", kMembershipPage);
  if (!Skin()) return false;
  modalOpen_ = true;
  CRedeemBoxWnd box(*this, Utf8ToWide(mgr_.retention.GetOfferTitle()), content, lang_.GetText(L"continue_to_install"),
                    lang_.GetText(L"give_up"));
  int result = 0;
  if (box.Create(*Skin(), Handle(), L"redeembox")) {
    box.SetTexts(lang_.GetText(L"please_input_email"), lang_.GetText(L"please_input_correct_email"),
                 lang_.GetText(L"email_long_than_50"), lang_.GetText(L"email_address"), lang_.GetText(L"redeem_tip"));
    box.Center();
    result = box.ShowModal();
  } else {
    Log(1, "[ERROR] redeem box not created.");
  }
  modalOpen_ = false;
  *email = box.Email();
  return result == 1;
}

void KivWnd::OnApplyFinished() {
  const int code = applyResult_;
  Log(3, "[INFO] WM_APPLY_FINISH nErr = %d", code);
  if (code == 0) return;
  analytics_.TrackRedeemFailed(kMembershipPage, code);
  const std::wstring text =
      lang_.GetText(code == CRetentionClient::kAlreadyReceived ? L"redeem_tip_not_again" : L"redeem_tip_fail");
  if (mask_) mask_->ShowRedeemTip(text);
  Log(3, "[INFO] WM_APPLY_FINISH tipsText = %s", WideToAnsi(text).c_str());
}
