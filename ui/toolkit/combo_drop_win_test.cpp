// The combo's list on Windows, driven as a user's mouse would: a click on an
// item chooses it, a click beside the list or Escape leaves the choice.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/machine_fixture.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/test_skin.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

class ComboWindow : public Window {
 public:
  std::string LayoutFile() const override { return "skin.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_combo_test"; }
  void OnNotify(const Notify& notify) override {
    if (notify.type == L"itemselect") ++selections;
  }
  int selections = 0;
};

// Waits for the open list and sends it what the user does, from another
// thread, as the mouse and keyboard would.
std::thread User(std::function<void(HWND list)> act) {
  return std::thread([act] {
    HWND list = nullptr;
    for (int i = 0; i < 300 && !list; ++i) {
      list = FindWindowW(L"kiv_combo_drop", nullptr);
      if (!list) Sleep(10);
    }
    if (list) act(list);
  });
}

void Click(HWND list, int x, int y) {
  PostMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

class ComboDropTest : public platform::testing::MachineTest {};

TEST_F(ComboDropTest, ClickOnAnItemChoosesItAndDismissingKeepsTheChoice) {
  SkinArchive skin;
  ASSERT_TRUE(testing::OpenTestSkin(&skin));
  ComboWindow window;
  ASSERT_TRUE(window.Create(skin, 0, L"Combo"));
  window.Show();
  auto* combo = dynamic_cast<ComboBox*>(window.FindControl(L"cmb_language"));
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->SelectItem(0, false));

  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    int selected, selections;
  };
  const Case cases[] = {
      {"click on the second item (32 pixels each)", [](HWND list) { Click(list, 20, 40); }, 1, 1},
      {"click beside the list", [](HWND list) { Click(list, 20, -30); }, 1, 1},
      {"escape", [](HWND list) { PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0); }, 1, 1},
      {"click on the first item", [](HWND list) { Click(list, 20, 5); }, 0, 2},
  };
  for (const Case& c : cases) {
    std::thread user = User(c.act);
    combo->Activate();  // the click on the combo opens the list until the user is done
    user.join();
    EXPECT_EQ(combo->SelectedIndex(), c.selected) << c.what;
    EXPECT_EQ(window.selections, c.selections) << c.what;
    EXPECT_EQ(FindWindowW(L"kiv_combo_drop", nullptr), nullptr) << c.what;  // the list is gone
  }
  EXPECT_EQ(combo->Text(), L"English");
  window.Close();
}

}  // namespace
}  // namespace toolkit
