// The main window's clicks and notifications.
#include <algorithm>
#include <cwctype>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "platform/folder_picker.h"
#include "system/log.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/privacy_box_wnd.h"
#include "ui/window_messages.h"

namespace {

constexpr int kCloseWaitMs = 500, kInstallWaitMs = 5000;

bool HasNonBlank(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return !std::iswspace(c); });
}

}  // namespace

void KivWnd::OnNotify(const toolkit::Notify& notify) {
  toolkit::Control* sender = notify.sender;
  if (notify.type == L"timer") {
    OnTimer(sender, notify.timerId);
  } else if (notify.type == L"click" && sender) {
    OnClick(sender);
  } else if (notify.type == L"itemselect" && sender == c_->language) {
    std::wstring name = c_->language->ItemText(c_->language->SelectedIndex());
    mgr_.runConfig.Set(&RunConfig::SelectLang, name);
    lang_.SetCurrentLanguage(name);
  } else if (notify.type == L"textchanged" && sender == c_->contact) {
    c_->sendReport->SetEnabled(HasNonBlank(c_->contact->Text()));
  }
}

void KivWnd::OnClick(toolkit::Control* sender) {
  const std::wstring& name = sender->Name();
  if (name == L"btn_close") {
    OnCloseClick();
  } else if (name == L"btn_install") {
    Log(3, "[INFO] OnClick install.");
    WaitPrepareThread(kInstallWaitMs);
    ClickEvent("install");
    if (c_->agree->IsSelected() || ShowPrivacyBox() == 1) {
      StartInstall();
    } else {
      Log(3, "[INFO] OnClick install. user not agree privacy and eula");
    }
  } else if (name == L"btn_settings" || name == L"btn_downIcon" || name == L"btn_upIcon") {
    Log(3, "[INFO] OnClick ext_btn.");
    WaitPrepareThread(kCloseWaitMs);
    ShowExtendAera(currentHeight_ == SettingsHeight() ? 0 : 1);
    ClickEvent("settings");
  } else if (name == L"btn_eula" || name == L"btn_privacy") {
    OnEulaOrPrivacyClick(name == L"btn_eula");
  } else if (name == L"btn_select_dir") {
    Log(3, "[INFO] OnClick slect folder.");
    SelectFolder();
  } else if (name == L"btn_minimal") {
    Log(3, "[INFO] OnClick minmal.");
    MinimizeToTray();
  } else if (name == L"btn_run") {
    OnRunClick();
  } else if (name == L"btn_download_pkg") {
    Log(3, "[INFO] on download pgk.");
    ClickEvent("re-download");
    stats_.SetInt("closetype", 8);
    OpenPackagePage();
  } else if (name == L"btn_help") {
    Log(3, "[INFO] on help");
    ClickEvent("help");
    OpenInstallErrorPage();
  } else if (name == L"btn_send_report") {
    SendReport();
  }
}

void KivWnd::OnCloseClick() {
  if (c_->before->IsVisible()) {
    Log(3, "[INFO] OnClick close, page before.");
    WaitPrepareThread(kCloseWaitMs);
    ClickEvent("close");
    if (ConfirmCloseBefore()) ExitWith(3);
  } else if (c_->after->IsVisible()) {
    Log(3, "[INFO] OnClick close, page after.");
    ClickEvent("end_close");
    OpenPostInstallPages();
    ExitWith(4);
  } else if (c_->failed->IsVisible()) {
    Log(3, "[INFO] OnClick close, page failed.");
    ClickEvent("close_error_tips");
    ExitWith(9);
  } else {
    Show(false);
    Post(WM_EXIT_APP);
  }
}

void KivWnd::OnEulaOrPrivacyClick(bool eula) {
  Log(3, eula ? "[INFO] OnClick license." : "[INFO] OnClick privacy.");
  WaitPrepareThread(kCloseWaitMs);
  std::wstring url = eula ? mgr_.UserAgreementPage() : mgr_.PrivacyAgreementPage();
  if (!url.empty()) {
    OpenUrl(url);
  } else {
    int mode = eula ? 2 : 3;
    ShowExtendAera(extendMode_ == mode ? 0 : mode);
  }
  ClickEvent(eula ? "eula" : "privacy_policy");
}

void KivWnd::OnRunClick() {
  Log(3, "[INFO] OnClick run.");
  ClickEvent("start_product");
  c_->run->SetEnabled(false);
  Show(false);
  if (tray_) tray_->Remove();
  if (StartProduct()) {
    Log(3, "[INFO] OnClick run, open product page.");
    OpenPostInstallPages();
  }
  ExitWith(0);
}

void KivWnd::SelectFolder() {
  std::wstring folder;
  uint32_t flags = platform::kBifReturnOnlyFsDirs | platform::kBifEditBox | platform::kBifNewDialogStyle;
  if (!platform::PickFolder(Handle(), lang_.GetText(L"SelectFolderTip"), platform::PickerRoot::kDrives, flags,
                            &folder) ||
      folder.empty() || !CheckAdminPath(folder)) {
    return;
  }
  if (folder.back() != L'\\') folder += L'\\';
  c_->installDir->SetText(folder);
  mgr_.runConfig.Set(&RunConfig::InstallPath, folder);
}

bool KivWnd::TermsAccepted() const { return c_->agree->IsSelected(); }

int KivWnd::ShowPrivacyBox() {
  if (!Skin()) return 0;
  modalOpen_ = true;
  CPrivacyBoxWnd box(mgr_, lang_, analytics_, lang_.GetText(L"privacy_wnd_title"), lang_.GetText(L"privacy_wnd_tip"),
                     lang_.GetText(L"privacy_wnd_agree_install"), lang_.GetText(L"privacy_wnd_not_agree"));
  int result = 0;
  if (box.Create(*Skin(), Handle(), L"privacybox")) {
    box.Center();
    result = box.ShowModal();
  }
  modalOpen_ = false;
  return result;
}
