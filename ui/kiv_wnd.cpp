// The main window: controls, pages, the settings and terms areas, the
// language list and the window's own messages.
#include "ui/kiv_wnd.h"

#include <algorithm>
#include <cwchar>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/banner/web_browser_ex.h"
#include "ui/agreement_line.h"
#include "ui/copy_data_text.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/language_choice.h"
#include "ui/mask_wnd.h"
#include "ui/message_box_wnd.h"
#include "ui/toolkit/message_loop.h"
#include "ui/window_messages.h"

namespace {

// Each language row is 32 pixels high, and the drop box fits every row: with 5 languages it is 32
// * 5 + 2 = 162 pixels.
constexpr int kComboItemHeight = 32;

// Background layouts: the window is dragged by them.
const wchar_t* const kDragLayouts[] = {L"lay_main",  L"lay_caption", L"lay_before", L"lay_downloading",
                                       L"lay_after", L"lay_failed",  L"ExtLayout"};

}  // namespace

KivWnd::KivWnd(KivMgr& mgr, LangTable& lang, RunStats& stats, CAnalyticsEvents& analytics)
    : mgr_(mgr), lang_(lang), stats_(stats), analytics_(analytics), c_(std::make_unique<Controls>()) {
  // wcstol stops at the first non-digit, so an ID of "12abc" gives 12, and an empty or non-numeric
  // ID gives 0.
  productId_ = static_cast<int>(std::wcstol(mgr_.productConfig.ProductID.c_str(), nullptr, 10));
  brand_ = mgr_.productConfig.ProductBrand;
  productName_ = mgr_.productConfig.ProductName;
  // From here the manager's reports (OnFinished, OnDownloadProgress, OnInstall) come to this
  // window, possibly on engine or install threads.
  mgr_.SetNotifyHandler(this);
}

void KivWnd::OnInit() {
  // The width is taken once here, and every later SetHeight reuses it: the window only ever
  // changes height.
  width_ = ClientSize().width;
  currentHeight_ = ClientSize().height;
  // Most c_ pointers below are dereferenced without a null check, so this lookup must come before
  // any other step and the layout must hold these names.
  FindControls();
  c_->install->SetEnabled(true);
  c_->folderBack->SetAttribute(L"bkimage", L"file='folder_bk.png' corner='5,5,5,5'");
  c_->installDir->SetAttribute(L"pos", L"174,404,442,428");

  // A stored language choice wins; only when none is stored does the table's current language
  // become the stored one, so the next line always applies a value.
  if (mgr_.runConfig.Get(&RunConfig::SelectLang).empty()) {
    mgr_.runConfig.Set(&RunConfig::SelectLang, lang_.CurrentLanguage());
  }
  lang_.SetCurrentLanguage(mgr_.runConfig.Get(&RunConfig::SelectLang));
  // The combo box is filled first because the drop box size on the next line depends on its item
  // count.
  FilterLanglist(mgr_.LanguageList());
  c_->language->SetDropBoxSize({c_->language->Pos().Width(), kComboItemHeight * c_->language->Count() + 2});
  c_->language->SetAttribute(L"itemselectedbkcolor", L"#FF1398F0");
  c_->language->SetAttribute(L"itemhotbkcolor", L"#FFAFDCFA");

  SetPageTexts();
  c_->progress->SetValue(0);
  c_->progressTip->SetText(L"");
  c_->progressValue->SetText(L"");
  // The licence browser reports to its own handler, while the banner's events come to this
  // window's NavigateError and DocumentComplete.
  if (auto* license = dynamic_cast<banner::CWebBrowserExUI*>(c_->license)) license->SetEventHandler(&licenseHandler_);
  if (auto* bannerPage = dynamic_cast<banner::CWebBrowserExUI*>(c_->banner)) {
    bannerPage->SetEventHandler(this);
    bannerPage->Navigate(L"about:blank");
  }
  // An empty user data leaves the licence browser's user data as it was.
  NavigateLicense(L"about:blank", L"");
  // Tray events come back as WM_TRAY_NOTIFY carrying kTrayIconId, which HandleOwnMessage checks
  // before acting.
  tray_ = std::make_unique<TrayIcon>(Handle(), kTrayIconId, WM_TRAY_NOTIFY, kIconResource);

  // The first page folds the window and starts the attention blink; the folder edit is filled
  // after it.
  ShowPageBefore();
  ShowFolder();
  c_->extInstall->SetSelected(!mgr_.runConfig.Get(&RunConfig::AgreeExtInstall).empty());

  Track("downloader_startup");
  // Posted before any WM_DOWNLOAD_START below, so the prepare thread is started before the
  // download thread.
  Post(WM_PREPARE_START);
  // Three starts: fork mode skips the first page and downloads at once, a stored Status of "1"
  // resumes a download, and otherwise the first page waits for the user with the licence timer at
  // 10 ms.
  if (mgr_.forkMode) {
    stats_.EnableReport();
    stats_.SetForkMode(true);
    stats_.SetText("isjoinexp", L"1");
    Post(WM_DOWNLOAD_START);
  } else if (mgr_.runConfig.Get(&RunConfig::Status) == L"1") {
    stats_.EnableReport();
    stats_.SetText("resumedown", L"1");
    Post(WM_DOWNLOAD_START);
  } else {
    Track("downloader_pop");
    SetTimer(c_->license, kLicenseTimer, 10);
  }
  // A FoldBottom of "0" opens the settings area (mode 1) at start.
  if (mgr_.productConfig.FoldBottom == L"0") ShowExtendAera(1);
  // Runs after SetPageTexts because the layout measures the texts the controls hold.
  LayOutAgreementLine();
}

void KivWnd::OnFirstOnScreen() {
  // The four flags are, in order, the before, downloading, after and failed pages.
  Log(3, "[INFO] KivWnd on screen, page_visible=[%d][%d][%d][%d].", c_->before->IsVisible() ? 1 : 0,
      c_->download->IsVisible() ? 1 : 0, c_->after->IsVisible() ? 1 : 0, c_->failed->IsVisible() ? 1 : 0);
}

// Find<T> gives null when the name is missing or the control is of another type, because of its
// dynamic_cast.
void KivWnd::FindControls() {
  Controls& c = *c_;
  c.caption = FindControl(L"lay_caption");
  c.before = FindControl(L"lay_before");
  c.install = FindControl(L"btn_install");
  c.agree = Find<toolkit::CheckBox>(L"cbx_agree");
  c.agreeText = FindControl(L"lbl_agree");
  c.privacy = FindControl(L"btn_privacy");
  c.conjunction = FindControl(L"lbl_and");
  c.eula = FindControl(L"btn_eula");
  c.tail = FindControl(L"lbl_tail");
  c.settings = FindControl(L"btn_settings");
  c.downIcon = FindControl(L"btn_downIcon");
  c.upIcon = FindControl(L"btn_upIcon");
  c.installDirLabel = FindControl(L"lbl_install_dir");
  c.installDir = Find<toolkit::Edit>(L"edit_install_dir");
  c.selectDir = FindControl(L"btn_select_dir");
  c.folderBack = FindControl(L"lbl_folder_bk");
  c.extInstall = Find<toolkit::CheckBox>(L"cbx_ext_install");
  c.language = Find<toolkit::ComboBox>(L"cmb_language");
  c.languageLabel = FindControl(L"lbl_language");
  c.extLayout = FindControl(L"ExtLayout");
  c.tail2 = FindControl(L"lbl_tail2");
  c.licenseArea = FindControl(L"lay_license");
  c.license = FindControl(L"web_license");
  c.download = FindControl(L"lay_download");
  c.banner = FindControl(L"web_banner");
  c.progress = Find<toolkit::ProgressBar>(L"progress_download");
  c.progressTip = FindControl(L"lbl_progress_tip");
  c.progressValue = FindControl(L"lbl_progress_value");
  c.waitTip = FindControl(L"lbl_wait_for_time_tip");
  c.after = FindControl(L"lay_after");
  c.run = FindControl(L"btn_run");
  c.package = Find<toolkit::Edit>(L"edit_package");
  c.failed = FindControl(L"lay_failed");
  c.title = FindControl(L"lbl_title");
  c.contact = Find<toolkit::Edit>(L"edit_contact");
  c.remark = Find<toolkit::Edit>(L"edit_remark");
  c.sendReport = FindControl(L"btn_send_report");
}

void KivWnd::SetPageTexts() {
  const std::pair<const wchar_t*, const wchar_t*> texts[] = {
      {L"btn_install", L"Btn_Install"},
      {L"btn_run", L"Btn_Run"},
      {L"btn_settings", L"Btn_Modify"},
      {L"lbl_install_dir", L"Lbl_InstallFolder"},
      {L"lbl_language", L"Lbl_selectlang"},
      {L"cbx_ext_install", L"Lbl_Install_Msw"},
      {L"lbl_install_failed", L"install_failed"},
      {L"lbl_tip1", L"if_install_failed_tip"},
      {L"lbl_tip2", L"check_network"},
      {L"lbl_tip3", L"check_disk"},
      {L"lbl_tip4", L"retry"},
      {L"btn_download_pkg", L"download_pkg"},
      {L"lbl_contact", L"report_contact_tip"},
      {L"btn_help", L"get_help"},
      {L"btn_send_report", L"send_error_report"},
  };
  // Controls missing from the layout are skipped here, unlike the agreement parts below, which are
  // used directly.
  for (const auto& [name, key] : texts) {
    if (toolkit::Control* control = FindControl(name)) control->SetText(lang_.GetText(key));
  }
  const std::pair<toolkit::Edit*, const wchar_t*> hints[] = {{c_->contact, L"contact_tip"},
                                                             {c_->remark, L"remark_tip"}};
  for (const auto& [edit, key] : hints) {
    // The contact and remark edits are optional, so a missing one is skipped.
    if (!edit) continue;
    edit->SetHintText(lang_.GetText(key));
    edit->SetToolTip(lang_.GetText(key));
  }
  c_->agreeText->SetText(lang_.GetText(L"main_privacy_tip"));
  c_->privacy->SetText(lang_.GetText(L"privacy_wnd_privacy"));
  c_->conjunction->SetText(lang_.GetText(L"privacy_wnd_and"));
  c_->eula->SetText(lang_.GetText(L"privacy_wnd_eula"));
  // Only the tail uses GetTextOrEmpty: when its key is missing, the tail gets empty text.
  c_->tail->SetText(lang_.GetTextOrEmpty(L"main_privacy_tip_tail"));
}

void KivWnd::ShowFolder() {
  std::wstring folder = mgr_.runConfig.Get(&RunConfig::InstallPath);
  // With no stored path, the manager's default base folder is shown.
  c_->installDir->SetText(folder.empty() ? mgr_.defaultInstallBase : folder);
}

// --- Pages.

void KivWnd::ShowPageBefore() {
  // Each page shows exactly one of the four page layouts, records whether the downloading page is
  // up, and folds the window.
  downloadShown_ = false;
  c_->before->SetVisible(true);
  c_->caption->SetVisible(true);
  c_->download->SetVisible(false);
  c_->after->SetVisible(false);
  c_->failed->SetVisible(false);
  if (mask_) mask_->Show(false);
  SetHeight(kFoldedHeight);
  // The attention blink runs every 500 ms on this page only; blink_ is replaced with a fresh state
  // so the blink starts over each time.
  SetTimer(c_->run, kAttentionTimer, 500);
  blink_ = AttentionBlink();
}

void KivWnd::ShowPageDownloading() {
  downloadShown_ = true;
  // Stops the first page's attention blink.
  KillTimer(c_->run, kAttentionTimer);
  c_->before->SetVisible(false);
  c_->caption->SetVisible(false);
  c_->after->SetVisible(false);
  c_->failed->SetVisible(false);
  c_->download->SetVisible(true);
  // Folds any open settings or terms area before the page switch.
  ShowExtendAera(0);
  SetHeight(kFoldedHeight);
  // The mask is created lazily, only once and only when a skin exists; after a failed Create it is
  // reset, so the next call tries again.
  if (!mask_ && Skin()) {
    mask_ = std::make_unique<CMaskWnd>();
    if (mask_->Create(*Skin(), Handle(), L"kiv_mask")) {
      // On the mask, the minimise button sits at 568,4 and close is hidden, so the mask offers
      // only minimising.
      if (toolkit::Control* minimise = mask_->FindControl(L"btn_minimal")) minimise->SetFixedXY({568, 4});
      if (toolkit::Control* close = mask_->FindControl(L"btn_close")) close->SetVisible(false);
    } else {
      Log(1, "[ERROR] mask window not created.");
      mask_.reset();
    }
  }
  if (mask_) {
    platform::WindowRect rect = WindowRect();
    // The mask is put over the window's top-left corner; kWmMove keeps it there later.
    mask_->Move(rect.left, rect.top);
    mask_->Show(true);
  }
}

void KivWnd::ShowPageAfter() {
  downloadShown_ = false;
  c_->before->SetVisible(false);
  c_->caption->SetVisible(true);
  c_->download->SetVisible(false);
  c_->failed->SetVisible(false);
  if (mask_) mask_->Show(false);
  c_->after->SetVisible(true);
  // The package edit shows the offline-installer label followed by the save folder.
  c_->package->SetText(lang_.GetText(L"Lbl_offlineInstaller") + L" " + mgr_.saveFolder);
  c_->package->SetVisible(true);
  SetHeight(kFoldedHeight);
  Track("downloader_finish_pop");
}

void KivWnd::ShowPageFailed() {
  downloadShown_ = false;
  failedShown_ = true;
  c_->title->SetText(mgr_.DisplayName());
  c_->before->SetVisible(false);
  c_->caption->SetVisible(true);
  c_->download->SetVisible(false);
  if (mask_) mask_->Show(false);
  c_->after->SetVisible(false);
  c_->failed->SetVisible(true);
  SetHeight(kFoldedHeight);
  // Stops the progress timer, so the failed page is no longer updated by progress ticks.
  KillTimer(c_->progress, kProgressTimer);
  Track("downloader_error_pop");
}

void KivWnd::SetHeight(int height) {
  // currentHeight_ is recorded before resizing, because ShowExtendAera compares against it to skip
  // changes that are already in place.
  currentHeight_ = height;
  Resize(width_, height);
}

bool KivWnd::CompanionOffered() const { return mgr_.HasForkDependents(); }

int KivWnd::SettingsHeight() const {
  // The taller settings area is used only when fork dependents exist and the companion checkbox
  // has text; otherwise the row it would need is not reserved.
  return CompanionOffered() && !lang_.GetTextOrEmpty(L"Lbl_Install_Msw").empty() ? kSettingsWithCompanionHeight
                                                                                 : kSettingsHeight;
}

void KivWnd::ShowSettingsRow(bool shown) {
  for (toolkit::Control* control :
       {c_->installDirLabel, static_cast<toolkit::Control*>(c_->installDir), c_->selectDir}) {
    control->SetVisible(shown);
  }
}

void KivWnd::ShowExtendAera(int mode) {
  Log(3, "[INFO] ShowExtendAera, flag=[%d].", mode);
  auto hideLanguage = [this] {
    c_->language->SetVisible(false);
    c_->languageLabel->SetVisible(false);
  };
  // Each branch changes the controls only when the height differs, so repeating a mode is a no-op,
  // apart from the navigation below.
  if (mode == 0) {
    if (currentHeight_ != kFoldedHeight) {
      c_->downIcon->SetVisible(true);
      c_->upIcon->SetVisible(false);
      ShowSettingsRow(false);
      c_->licenseArea->SetVisible(false);
      hideLanguage();
      SetHeight(kFoldedHeight);
    }
  } else if (mode == 1) {
    int height = SettingsHeight();
    if (height != currentHeight_) {
      c_->downIcon->SetVisible(false);
      c_->upIcon->SetVisible(true);
      ShowSettingsRow(true);
      c_->licenseArea->SetVisible(false);
      hideLanguage();
      SetHeight(height);
    }
  } else {
    // Any mode above 1 other than 2 shows the privacy page: mode 2 loads LicensePage()+"#license"
    // with "protocol", and mode 3 loads "#privacy" with "privacy". The page loads even when the
    // terms area is already open, so switching between licence and privacy reloads it.
    bool licence = mode == 2;
    NavigateLicense(mgr_.LicensePage() + (licence ? L"#license" : L"#privacy"), licence ? L"protocol" : L"privacy");
    if (currentHeight_ != kTermsHeight) {
      c_->upIcon->SetVisible(false);
      c_->downIcon->SetVisible(true);
      ShowSettingsRow(false);
      c_->licenseArea->SetVisible(true);
      hideLanguage();
      SetHeight(kTermsHeight);
    }
  }
  // Settings (1) is stored as 0, so ExtendMode is non-zero only while a terms page is open (2 or
  // 3).
  extendMode_ = mode == 1 ? 0 : mode;
}

void KivWnd::NavigateLicense(const std::wstring& url, const std::wstring& userData) {
  auto* license = dynamic_cast<banner::CWebBrowserExUI*>(c_->license);
  // If the licence control is not a CWebBrowserExUI, nothing is navigated.
  if (!license) return;
  if (!userData.empty()) license->SetUserData(userData);
  license->Navigate(url);
}

void KivWnd::LayOutAgreementLine() {
  toolkit::Control* parts[] = {c_->agreeText, c_->privacy, c_->conjunction, c_->eula, c_->tail};
  for (toolkit::Control* part : parts) part->SetAttribute(L"textcolor", L"#7a7b7f");
  // Each part is measured with its current text, so the line follows the language now shown.
  auto measure = [this](toolkit::Control* control) { return MeasureText(*control, control->Text()); };
  AgreementTexts texts{measure(c_->agreeText), measure(c_->privacy), measure(c_->conjunction), measure(c_->eula),
                       measure(c_->tail)};
  // The pure layout turns the five widths into rectangles, possibly over two lines; this function
  // only applies them.
  AgreementLine line = ::LayOutAgreementLine(texts);
  Log(3, "[INFO] totalWidth = %d", line.totalWidth);
  Log(3, "[INFO] firstLineWidth = %d", line.firstWidth);
  Log(3, "[INFO] secondLineWidth = %d", line.secondWidth);
  // The checkbox keeps no text of its own; its words are the parts placed beside it.
  c_->agree->SetText(L"");
  auto place = [](toolkit::Control* control, const toolkit::Rect& rect) {
    control->SetFixedXY({rect.left, rect.top});
    control->SetFixedWidth(rect.Width());
    control->SetFixedHeight(rect.Height());
  };
  place(c_->agree, line.check);
  place(c_->agreeText, line.agree);
  place(c_->privacy, line.privacy);
  place(c_->conjunction, line.conjunction);
  place(c_->eula, line.eula);
  place(c_->tail, line.tail);
  // The tail can be hidden by the layout, for example when it does not fit or is empty.
  c_->tail->SetVisible(line.tailShown);
  // Applies the fixed positions set above.
  Layout();
}

void KivWnd::FilterLanglist(const std::wstring& languagesText) {
  std::vector<std::wstring> names;
  for (const LanguageEntry& entry : lang_.Languages()) names.push_back(entry.displayName);
  LanguageChoice choice =
      ChooseLanguages(names, languagesText, mgr_.runConfig.Get(&RunConfig::SelectLang), lang_.CurrentLanguage());
  c_->language->RemoveAll();
  for (const std::wstring& name : choice.items) c_->language->AddItem(name, kComboItemHeight);
  // A non-negative resetIndex means the chosen language replaced the current one, so the table
  // switches to it.
  if (choice.resetIndex >= 0) {
    Log(3, "[INFO] FilterLanglist set: %d", choice.resetIndex);
    lang_.SetCurrentLanguage(choice.current);
  }
  // The stored selection and initialLanguageName_ always take the chosen language, whether or not
  // it changed.
  mgr_.runConfig.Set(&RunConfig::SelectLang, choice.current);
  initialLanguageName_ = choice.current;
  // A negative selected index leaves the combo box with no selection.
  if (choice.selected >= 0) {
    Log(3, "[INFO] FilterLanglist select: %d", choice.selected);
    c_->language->SelectItem(choice.selected, false);
  }
}

// --- Messages.

bool KivWnd::HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  *result = 0;
  // Returning true consumes the message with result 0; false lets the default window processing
  // run.
  switch (message) {
    case WM_PREPARE_START:
      StartPrepareThread();
      return true;
    case WM_DOWNLOAD_START:
      ShowPageDownloading();
      StartDownloadThread();
      return true;
    case WM_INSTALL_FINISH:
      OnInstallFinished();
      return true;
    case WM_START_ALL:
      // The two posts are queued in order, so preparation starts before the download.
      Post(WM_PREPARE_START);
      Post(WM_DOWNLOAD_START);
      return true;
    case WM_BANNER_SHOW:
      ShowBanner();
      return true;
    case WM_MASK_MINIMIZE:
      // While a modal box is open, the mask's minimise request is ignored.
      if (!modalOpen_) MinimizeToTray();
      return true;
    case WM_APPLY_FINISH:
      OnApplyFinished();
      return true;
    case kWmRunUiWork:
      RunQueuedWork();
      return true;
    case WM_EXIT_APP:
      // Order matters: the threads get their stop signal first, then the run is closed, the tray
      // icon removed, and only then does the loop quit.
      RequestExit();
      CloseKIV();
      if (tray_) tray_->Remove();
      toolkit::MessageLoop::Instance().Quit(0);
      return true;
    case WM_TRAY_NOTIFY:
      if (wParam == kTrayIconId) OnTrayNotify(lParam);
      return true;
    case WM_INSTALL_PROGRESS:
      Log(3, "[INFO] receive install progress = %d.", static_cast<int>(wParam));
      // wParam is unsigned, so a negative percentage arrives as a huge value and, like anything
      // above 100, is dropped.
      if (wParam <= 100) installerPercent_ = static_cast<int>(wParam);
      return true;
    case kWmRunFailed:
      // A non-zero lParam marks an install failure rather than a download failure.
      FailRun(lParam != 0);
      return true;
    case kWmCommand:
      // The command ID is in the low word of wParam; every other menu command is ignored.
      if ((wParam & 0xFFFF) == kTrayExitCommand) TrayExit();
      return true;
    case toolkit::kWmNcLButtonDblClk:
    // Non-client double-clicks and the app's maximise message are swallowed, so the window never
    // maximises through them.
    case kWmAppMaximise:
      return true;
    case toolkit::kWmMove:
      if (mask_) {
        platform::WindowRect rect = WindowRect();
        mask_->Move(rect.left, rect.top);
      }
      // The mask follows the window, but the move still reaches default processing.
      return false;
    case toolkit::kWmSysCommand:
      // The low four bits of a system command are used by the system, so they are masked off
      // before comparing with SC_CLOSE; other system commands pass through.
      if ((wParam & 0xFFF0) != toolkit::kScClose) return false;
      OnSystemClose();
      return true;
    default:
      return false;
  }
}

void KivWnd::OnCopyData(const std::string& bytes) {
  std::optional<std::wstring> text = CopyDataText(bytes);
  if (!text) {
    // Only the size of a refused buffer is logged, never its contents.
    Log(2, "[WARN] copy data of %u bytes dropped: not a text.", static_cast<unsigned>(bytes.size()));
    return;
  }
  stats_.AddTrackMessage(*text);
}

void KivWnd::OnSystemClose() {
  // During a download, closing hides the window, the mask and the tray icon but lets the run go
  // on; otherwise the run ends with close type 2.
  if (c_->download->IsVisible()) {
    if (tray_) tray_->Remove();
    Show(false);
    if (mask_) mask_->Show(false);
    return;
  }
  stats_.SetInt("closetype", 2);
  Post(WM_EXIT_APP);
}

// Only Escape is filtered; every other key goes on as usual.
bool KivWnd::FilterKey(uint32_t virtualKey) { return virtualKey == toolkit::kVkEscape; }

toolkit::HitArea KivWnd::HitTest(toolkit::Point point) {
  toolkit::Control* control = ControlAt(point);
  // Only the listed background layouts drag the window; a control on top of them, such as a
  // button, gets client hits.
  if (control && std::any_of(std::begin(kDragLayouts), std::end(kDragLayouts),
                             [control](const wchar_t* name) { return control->Name() == name; })) {
    return toolkit::HitArea::kCaption;
  }
  return toolkit::HitArea::kClient;
}

void KivWnd::ExitWith(int closeType) {
  stats_.SetInt("closetype", closeType);
  // The window is hidden at once, while the exit itself waits for the posted message.
  Show(false);
  Post(WM_EXIT_APP);
}

void KivWnd::Track(const std::string& event, const std::string& property, const std::string& value) {
  // Empty property and value are passed on as they are when the caller gives none.
  analytics_.Track(event, property, value);
}

void KivWnd::ClickEvent(const std::string& button) { Track("downloader_click", "button", button); }
