// The main window on Windows: a real window of class "KIV", found as another
// program finds it, clicked through real mouse messages sent to it, and sized
// by the system as its pages ask.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/kiv_wnd_test_fixture.h"

namespace {

using namespace kiv_wnd_testing;

class KivWndWinTest : public KivWndTest {
 protected:
  // A press and a release at the middle of the control, as the mouse sends them.
  void SendClick(HWND hwnd, const wchar_t* name) {
    window_->Layout();
    const toolkit::Control* control = window_->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    const toolkit::Rect& r = control->Pos();
    const LPARAM at = MAKELPARAM(r.left + r.Width() / 2, r.top + r.Height() / 2);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
    MessageLoop::Instance().RunPending();
  }
  static int Height(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect.bottom - rect.top;
  }
};

TEST_F(KivWndWinTest, TheWindowOfClassKivTakesRealClicks) {
  HWND hwnd = FindWindowW(L"KIV", nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  struct Step {
    const wchar_t* click;
    int height;  // of the window afterwards, as the system has it
  } steps[] = {
      {L"btn_settings", 440},  // the settings area opens
      {L"btn_upIcon", 400},    // and folds
      {L"btn_eula", 536},      // the terms area
      {L"btn_eula", 400},
  };
  for (const Step& step : steps) {
    SendClick(hwnd, step.click);
    EXPECT_EQ(Height(hwnd), step.height) << "after " << std::string(step.click, step.click + wcslen(step.click));
  }
  EXPECT_FALSE(window_->FindControl(L"cbx_agree")->IsSelected());
  SendClick(hwnd, L"cbx_agree");
  EXPECT_TRUE(window_->FindControl(L"cbx_agree")->IsSelected());
  SendClick(hwnd, L"btn_install");
  EXPECT_EQ(window_->hooks, (std::vector<std::string>{"prepare", "download"}));
  EXPECT_TRUE(window_->FindControl(L"lay_download")->IsShown());
}

}  // namespace
