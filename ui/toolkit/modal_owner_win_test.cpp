// A modal run disables its owner through the system: Windows itself refuses
// the owner's input while the dialog runs, and the owner takes input again
// once the dialog has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/machine_fixture.h"
#include "platform/win/window_handle.h"
#include "ui/toolkit/test_skin.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

class PlainWindow : public Window {
 public:
  explicit PlainWindow(std::string layout) : layout_(std::move(layout)) {}
  std::string LayoutFile() const override { return layout_; }
  std::wstring WindowClassName() const override { return L"kiv_modal_test"; }
  // The dialog looks at its owner from inside its own modal run, then ends it.
  void OnNotify(const Notify& notify) override {
    if (notify.type != L"timer") return;
    ownerEnabledDuringRun = IsWindowEnabled(platform::win::HwndOf(Owner())) != FALSE;
    Close(3);
  }
  bool ownerEnabledDuringRun = true;

 private:
  std::string layout_;
};

class ModalOwnerTest : public platform::testing::MachineTest {};

TEST_F(ModalOwnerTest, OwnerIsDisabledBySystemForTheModalRunOnly) {
  SkinArchive skin;
  ASSERT_TRUE(testing::OpenTestSkin(&skin));
  PlainWindow owner("skin.xml");
  ASSERT_TRUE(owner.Create(skin, 0, L"Owner"));
  owner.Show();
  PlainWindow dialog("box.xml");
  ASSERT_TRUE(dialog.Create(skin, owner.Handle(), L"Dialog"));
  ASSERT_TRUE(dialog.SetTimer(dialog.FindControl(L"btn_ok"), 1, 20));

  HWND ownerHwnd = platform::win::HwndOf(owner.Handle());
  EXPECT_TRUE(IsWindowEnabled(ownerHwnd));
  EXPECT_EQ(dialog.ShowModal(), 3);
  EXPECT_FALSE(dialog.ownerEnabledDuringRun);
  EXPECT_TRUE(IsWindowEnabled(ownerHwnd));
  dialog.Close();
  owner.Close();
}

}  // namespace
}  // namespace toolkit
