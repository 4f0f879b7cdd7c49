// What the main window shows outside itself on the simulated machine's
// journal: the tray icon, its menu and the taskbar button.
#include <gtest/gtest.h>

#include <thread>

#include "manager/down_task.h"
#include "platform/testing/journal_entries.h"
#include "system/text_convert.h"
#include "ui/kiv_wnd_test_fixture.h"
#include "ui/mask_wnd.h"

namespace {

using namespace kiv_wnd_testing;
using platform::testing::JournalEntries;

TEST_F(KivWndTest, TheTrayIconComesAndGoesWithTheWindow) {
  ShowDownloadingPage();
  window_->StartProgressDisplay();
  window_->OnDownloadProgress(100, 50, 1, 1);  // 35
  Tick();
  ASSERT_NE(window_->Mask(), nullptr);
  ASSERT_TRUE(HeadlessDriver(*window_->Mask()).Click(L"btn_minimal"));
  const std::string tip =
      WideToUtf8(FormatLangText(Text(L"TrayIconTip2"), {std::wstring(L"Tarn Editor"), 35, std::wstring(L"%")}));
  auto icons = JournalEntries("tray_icon");
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].at("action"), "add");
  EXPECT_EQ(icons[0].at("id"), "101");
  EXPECT_EQ(icons[0].at("message"), std::to_string(WM_TRAY_NOTIFY));
  EXPECT_EQ(icons[0].at("balloon_title"), "Tarn Editor");
  EXPECT_EQ(icons[0].at("balloon"), tip);
  EXPECT_EQ(icons[0].at("tip"), "");  // no tooltip until the next tick
  EXPECT_TRUE(window_->IsTrayIconPresent());
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(window_->Mask()->IsVisible());

  Tick();  // the tooltip follows the progress
  icons = JournalEntries("tray_icon");
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[1].at("action"), "modify");
  EXPECT_EQ(icons[1].at("tip"), tip);
  EXPECT_EQ(icons[1].count("balloon"), 0u);

  window_->Post(WM_TRAY_NOTIFY, 7, kTrayLButtonUp);  // not our icon
  window_->Post(WM_TRAY_NOTIFY, kTrayIconId, kTrayRButtonUp);
  MessageLoop::Instance().RunPending();
  EXPECT_FALSE(Visible());
  auto menus = JournalEntries("tray_menu");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].at("command"), "520");

  window_->Post(WM_TRAY_NOTIFY, kTrayIconId, kTrayLButtonUp);
  MessageLoop::Instance().RunPending();
  icons = JournalEntries("tray_icon");
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[2].at("action"), "delete");
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(window_->Mask()->IsVisible());
  EXPECT_FALSE(window_->IsTrayIconPresent());
}

TEST_F(KivWndTest, TheTaskbarButtonFollowsTheBarAndShowsTheFailure) {
  ShowDownloadingPage();
  window_->StartProgressDisplay();
  window_->OnDownloadProgress(1000, 500, 2, 1);
  Tick();
  auto taskbar = JournalEntries("taskbar_progress");
  ASSERT_FALSE(taskbar.empty());
  EXPECT_EQ(taskbar.back().at("value"), "17");
  EXPECT_EQ(taskbar.back().at("state"), "normal");

  DownTask task;
  for (int i = 0; i < 9; ++i) window_->OnFinished(task, 2);
  MessageLoop::Instance().RunPending();
  EXPECT_EQ(JournalEntries("taskbar_progress").back().at("state"), "error");
}

}  // namespace
