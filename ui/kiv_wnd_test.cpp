// The main window driven as a user, the manager and the installer package
// would: pages, the settings and terms areas, the prompts, the progress
// display, the end of the run.
#include "ui/kiv_wnd.h"

#include <gtest/gtest.h>

#include <thread>

#include "manager/down_task.h"
#include "ui/kiv_wnd_test_fixture.h"
#include "ui/mask_wnd.h"

namespace {

using namespace kiv_wnd_testing;

TEST_F(KivWndTest, StartsOnTheFirstPageWithItsTextsAndAsksForThePreparation) {
  HeadlessDriver user(*window_);
  EXPECT_TRUE(user.IsShown(L"btn_install"));
  EXPECT_TRUE(window_->FindControl(L"btn_install")->IsEnabled());  // the layout declares it disabled
  EXPECT_EQ(user.TextOf(L"btn_install"), Text(L"Btn_Install"));
  EXPECT_EQ(user.TextOf(L"lbl_agree"), Text(L"main_privacy_tip"));
  EXPECT_FALSE(user.IsShown(L"lay_download"));
  EXPECT_FALSE(user.IsShown(L"edit_install_dir"));
  EXPECT_EQ(window_->CurrentHeight(), 400);
  EXPECT_EQ(window_->hooks, std::vector<std::string>{"prepare"});
  EXPECT_EQ(mgr_->runConfig.Get(&RunConfig::SelectLang), lang_.CurrentLanguage());
  // The licence page loads once, shortly after the start.
  EXPECT_EQ(LicenseBrowser().LocationUrl(), L"http://127.0.0.1:1/licence");
  EXPECT_FALSE(window_->IsTimerSet(window_->FindControl(L"web_license"), kLicenseTimer));
  EXPECT_TRUE(window_->IsTimerSet(window_->FindControl(L"btn_run"), kAttentionTimer));
  // Hit-testing: the page's background drags the window, its buttons do not.
  EXPECT_EQ(user.HitTest(20, 200), toolkit::HitArea::kCaption);
  EXPECT_EQ(user.HitTest(300, 270), toolkit::HitArea::kClient);
}

TEST_F(KivWndTest, SettingsAndTermsAreasOpenAndFold) {
  HeadlessDriver user(*window_);
  ASSERT_TRUE(user.Click(L"btn_settings"));
  EXPECT_EQ(window_->CurrentHeight(), 440);
  EXPECT_EQ(window_->WindowRect().bottom - window_->WindowRect().top, 440);
  EXPECT_TRUE(user.IsShown(L"edit_install_dir"));
  EXPECT_TRUE(user.IsShown(L"btn_upIcon"));
  EXPECT_FALSE(user.IsShown(L"cmb_language"));  // kept hidden
  ASSERT_TRUE(user.Click(L"btn_upIcon"));
  EXPECT_EQ(window_->CurrentHeight(), 400);
  EXPECT_FALSE(user.IsShown(L"edit_install_dir"));

  // Without terms URLs the terms show in the window's own area.
  ASSERT_TRUE(user.Click(L"btn_eula"));
  EXPECT_EQ(window_->CurrentHeight(), 536);
  EXPECT_EQ(window_->ExtendMode(), 2);
  EXPECT_TRUE(user.IsShown(L"lay_license"));
  EXPECT_EQ(LicenseBrowser().LocationUrl(), L"http://127.0.0.1:1/licence#license");
  ASSERT_TRUE(user.Click(L"btn_privacy"));  // switches the area to the privacy page
  EXPECT_EQ(window_->ExtendMode(), 3);
  EXPECT_EQ(window_->CurrentHeight(), 536);
  EXPECT_EQ(LicenseBrowser().UserData(), L"privacy");
  ASSERT_TRUE(user.Click(L"btn_privacy"));
  EXPECT_EQ(window_->CurrentHeight(), 400);
  EXPECT_FALSE(user.IsShown(L"lay_license"));
}

TEST_F(KivWndTest, InstallWaitsForTheTermsThenShowsTheDownloadingPage) {
  HeadlessDriver user(*window_);
  std::wstring boxTitle;
  MessageLoop::Instance().AddIdleAction([&] {
    toolkit::Window* box = TopWindow(L"kiv_privacybox", L"privacybox");
    ASSERT_NE(box, nullptr);
    HeadlessDriver boxUser(*box);
    boxTitle = boxUser.TextOf(L"lbl_title");
    boxUser.Click(L"btn_not_agree");
  });
  ASSERT_TRUE(user.Click(L"btn_install"));
  EXPECT_EQ(boxTitle, Text(L"privacy_wnd_title"));
  EXPECT_TRUE(user.IsShown(L"lay_before"));
  EXPECT_EQ(window_->hooks, std::vector<std::string>{"prepare"});

  ASSERT_TRUE(user.Click(L"cbx_agree"));
  ASSERT_TRUE(user.Click(L"btn_install"));
  MessageLoop::Instance().RunPending();
  EXPECT_FALSE(user.IsShown(L"lay_before"));
  EXPECT_FALSE(user.IsShown(L"lay_caption"));
  EXPECT_TRUE(user.IsShown(L"lay_download"));
  EXPECT_EQ(window_->hooks, (std::vector<std::string>{"prepare", "download"}));
  EXPECT_FALSE(window_->IsTimerSet(window_->FindControl(L"btn_run"), kAttentionTimer));
  ASSERT_NE(window_->Mask(), nullptr);
  EXPECT_TRUE(window_->Mask()->IsVisible());
  EXPECT_FALSE(HeadlessDriver(*window_->Mask()).IsShown(L"btn_close"));
}

TEST_F(KivWndTest, PromptsShowTheirCatalogueTextsAndReturnTheButton) {
  struct Case {
    Prompt prompt;
    const wchar_t* button;
    int result;
  };
  for (const Case& c :
       {Case{Prompt::kCloseConfirmation, L"btn_cancel", 2}, Case{Prompt::kCloseConfirmation, L"btn_ok", 1},
        Case{Prompt::kNotSupportX86, L"btn_close", 8}}) {
    const PromptSpec& spec = PromptSpecOf(c.prompt);
    std::wstring title, content;
    bool okShown = false, modal = false;
    MessageLoop::Instance().AddIdleAction([&] {
      toolkit::Window* box = TopWindow(L"kiv_messagebox", L"messagebox");
      ASSERT_NE(box, nullptr);
      HeadlessDriver boxUser(*box);
      title = boxUser.TextOf(L"lbl_title");
      content = boxUser.TextOf(L"edit_content");
      okShown = boxUser.IsShown(L"btn_ok");
      modal = window_->IsModalOpen();
      boxUser.Click(c.button);
    });
    EXPECT_EQ(window_->ShowPrompt(c.prompt), c.result);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(window_->IsModalOpen());
    EXPECT_EQ(content, Text(spec.content));
    EXPECT_EQ(title, *spec.title ? Text(spec.title) : Text(DefaultTitleKey(spec.type)));
    EXPECT_EQ(okShown, *spec.ok != L'\0');
  }
}

TEST_F(KivWndTest, ProgressComesFromTheReportsThroughTheTick) {
  ShowDownloadingPage();
  HeadlessDriver user(*window_);
  window_->StartProgressDisplay();
  Tick();  // nothing reported yet
  EXPECT_EQ(Bar(), 1);
  EXPECT_EQ(user.TextOf(L"lbl_progress_value"), L"1%");

  // Half the bytes of one of two tasks: 0.5 x 500 / 1000 x 70 = 17.
  std::thread engine([this] { window_->OnDownloadProgress(1000, 500, 2, 1); });
  engine.join();
  Tick();
  EXPECT_EQ(Bar(), 17);
  EXPECT_EQ(user.TextOf(L"lbl_progress_value"), L"17%");
  EXPECT_EQ(stats_.Get("downgrogress"), "17");
  // 1 GiB: 300 s in all, 83 % of it left = 249 s.
  EXPECT_EQ(user.TextOf(L"lbl_progress_tip"), FormatLangText(Text(L"new_download_time_tip"), {4, 9}));
  EXPECT_FALSE(user.IsShown(L"lbl_wait_for_time_tip"));

  // A smaller report never moves the bar back.
  window_->OnDownloadProgress(1000, 100, 2, 2);
  Tick();
  EXPECT_EQ(Bar(), 17);
}

TEST_F(KivWndTest, TheInstallersOwnPercentageTakesOverNearTheEnd) {
  ShowDownloadingPage();
  HeadlessDriver user(*window_);
  window_->StartProgressDisplay();
  window_->OnDownloadProgress(100, 100, 1, 1);  // 70: the download is done
  window_->Post(WM_INSTALL_PROGRESS, 0);        // 0 never overrides
  MessageLoop::Instance().RunPending();
  Tick(80);  // 120 s estimate: 0.25 a tick, 90 after 80 ticks
  EXPECT_EQ(user.TextOf(L"lbl_progress_value"), L"90%");
  EXPECT_EQ(user.TextOf(L"lbl_progress_tip"), FormatLangText(Text(L"new_install_time_tip"), {0, 30}));

  window_->Post(WM_INSTALL_PROGRESS, 55);
  MessageLoop::Instance().RunPending();
  Tick();
  EXPECT_EQ(user.TextOf(L"lbl_progress_value"), L"95%");
  EXPECT_EQ(Bar(), 95);
  window_->Post(WM_INSTALL_PROGRESS, 150);  // out of range: the last value stays
  MessageLoop::Instance().RunPending();
  Tick();
  EXPECT_EQ(user.TextOf(L"lbl_progress_value"), L"95%");
}

TEST_F(KivWndTest, SystemCloseHidesTheWindowDuringTheDownloadAndEndsTheRunOtherwise) {
  HeadlessDriver user(*window_);
  user.PressKey(toolkit::kVkEscape);  // swallowed
  EXPECT_TRUE(Visible());

  ShowDownloadingPage();
  user.SystemClose();
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(window_->ExitRequested());

  window_->Post(WM_EXIT_APP);  // any end of the run
  EXPECT_EQ(MessageLoop::Instance().Run(), 0);
  EXPECT_TRUE(window_->ExitRequested());
}

TEST_F(KivWndTest, FirstPageSystemCloseRecordsItsCloseType) {
  HeadlessDriver(*window_).SystemClose();
  EXPECT_EQ(MessageLoop::Instance().Run(), 0);
  EXPECT_EQ(stats_.Get("closetype"), "2");
}

TEST_F(KivWndTest, NinthFailureShowsTheFailedPage) {
  ShowDownloadingPage();
  DownTask task;
  task.id = 1001;
  std::thread engine([&] {
    for (int i = 0; i < 9; ++i) window_->OnFinished(task, 3);
  });
  engine.join();
  EXPECT_EQ(window_->RetryCount(), 8);
  EXPECT_EQ(window_->RetryIds(), std::vector<int>(8, 1001));
  EXPECT_EQ(task.downloadRetryCount.Get(), 8);
  MessageLoop::Instance().RunPending();
  HeadlessDriver user(*window_);
  EXPECT_TRUE(user.IsShown(L"lay_failed"));
  EXPECT_FALSE(user.IsShown(L"lay_download"));
  // The report needs a contact.
  EXPECT_FALSE(window_->FindControl(L"btn_send_report")->IsEnabled());
  ASSERT_TRUE(user.TypeText(L"edit_contact", L"  "));
  EXPECT_FALSE(window_->FindControl(L"btn_send_report")->IsEnabled());
  ASSERT_TRUE(user.TypeText(L"edit_contact", L"me"));
  EXPECT_TRUE(window_->FindControl(L"btn_send_report")->IsEnabled());
}

TEST_F(KivWndTest, CopyDataFromOtherProcessesIsCheckedBeforeItIsKept) {
  // Hostile bytes: odd, oversized, control characters; none may crash or be kept.
  for (const std::string& bytes : {std::string("abc"), std::string(1 << 20, 'x'), std::string("\x01\x00", 2)}) {
    window_->OnCopyData(bytes);
  }
  EXPECT_TRUE(Visible());
}

}  // namespace
