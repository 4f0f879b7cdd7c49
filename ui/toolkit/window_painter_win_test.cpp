// The Win32 painter draws the shown controls of a window into a device
// context: colours, images decoded from the skin, the progress bar's fill
// and text, read back pixel by pixel.
#include "ui/toolkit/window_painter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/machine_fixture.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/headless_driver.h"
#include "ui/toolkit/messages.h"
#include "ui/toolkit/test_skin.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

// A window of the tests' skin with the layout `file`.
class LayoutWindow : public Window {
 public:
  explicit LayoutWindow(std::string file) : file_(std::move(file)) {}
  std::string LayoutFile() const override { return file_; }
  std::wstring WindowClassName() const override { return L"kiv_painter_test"; }

 private:
  std::string file_;
};

// Windows built from the tests' skin.
class WindowPainterTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(testing::OpenTestSkin(&skin));
  }
  SkinArchive skin;
};

TEST_F(WindowPainterTest, PaintsColoursImagesProgressAndTextOfShownControlsOnly) {
  LayoutWindow window("paint.xml");
  ASSERT_TRUE(window.Create(skin, 0, L"Paint"));

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 100);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PaintWindow(window, dc);

  EXPECT_EQ(GetPixel(dc, 25, 25), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(dc, 75, 25), RGB(0x20, 0xC0, 0x40));   // green.png, stretched
  EXPECT_EQ(GetPixel(dc, 120, 10), RGB(0x13, 0x98, 0xF0));  // progress 50: the left half filled
  EXPECT_EQ(GetPixel(dc, 180, 10), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetPixel(dc, 25, 75), RGB(0xFF, 0xFF, 0xFF));  // the hidden label is not drawn
  int dark = 0;
  for (int x = 100; x < 200; ++x) {
    for (int y = 50; y < 100; ++y) dark += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
  }
  EXPECT_GT(dark, 50);  // the text's strokes

  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

COLORREF ColorRefOfText(const Control& control) {
  const uint32_t argb = control.TextColor();
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The colour the painter gives the point in the window as it now is.
COLORREF PaintedAt(Window& window, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const Size size = window.ClientSize();
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size.width, size.height);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PaintWindow(window, dc);
  const COLORREF color = GetPixel(dc, x, y);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return color;
}

TEST_F(WindowPainterTest, ButtonsShowTheirHotPushedAndDisabledImages) {
  LayoutWindow window("states.xml");
  ASSERT_TRUE(window.Create(skin, 0, L"States"));
  const COLORREF red = RGB(0xFF, 0, 0), green = RGB(0x20, 0xC0, 0x40), blue = RGB(0x20, 0x40, 0xE0);
  struct Step {
    const char* what;
    UINT message;
    int x;
    COLORREF button, disabled;
  };
  const Step steps[] = {
      {"at rest", 0, 0, red, blue},
      {"mouse over it", WM_MOUSEMOVE, 20, green, blue},
      {"button down", WM_LBUTTONDOWN, 20, blue, blue},
      {"dragged off while down", WM_MOUSEMOVE, 70, red, blue},  // the disabled one never turns hot
      {"back over it", WM_MOUSEMOVE, 20, blue, blue},
      {"button up", WM_LBUTTONUP, 20, green, blue},
      {"mouse gone", WM_MOUSELEAVE, 0, red, blue},
  };
  for (const Step& step : steps) {
    if (step.message) window.Send(step.message, 0, MAKELPARAM(step.x, 20));
    EXPECT_EQ(PaintedAt(window, 25, 20), step.button) << step.what;
    EXPECT_EQ(PaintedAt(window, 75, 20), step.disabled) << step.what;
  }
}

// A see-through colour makes a layered window keyed on it, and the painter
// gives that colour to what no control covers.
TEST_F(WindowPainterTest, ASeeThroughColourMakesALayeredWindowKeyedOnIt) {
  LayoutWindow window("see_through.xml");
  ASSERT_TRUE(window.Create(skin, 0, L"Strip"));
  HWND hwnd = reinterpret_cast<HWND>(window.Handle());
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, nullptr, &flags));
  EXPECT_EQ(key, RGB(0xFF, 0, 0xFF));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
  EXPECT_EQ(PaintedAt(window, 20, 20), RGB(0xFF, 0, 0xFF));
  EXPECT_EQ(PaintedAt(window, 80, 20), RGB(0, 0, 0xFF));
}

// The focused field shows its selection behind the text and its caret.
TEST_F(WindowPainterTest, TheFocusedFieldShowsItsSelectionAndItsCaret) {
  LayoutWindow window("skin.xml");
  ASSERT_TRUE(window.Create(skin, 0, L"Fields"));
  HeadlessDriver user(window);
  ASSERT_TRUE(user.TypeText(L"edit_contact", L"abcd"));
  const auto* edit = dynamic_cast<const Edit*>(window.FindControl(L"edit_contact"));
  ASSERT_NE(edit, nullptr);
  const int y = edit->Pos().top + 6;  // above the glyphs, inside the caret's and the selection's band
  const COLORREF field = PaintedAt(window, edit->BoundaryX(4) + 20, y);
  EXPECT_EQ(PaintedAt(window, edit->BoundaryX(4), y), ColorRefOfText(*edit));  // the caret after "abcd"
  EXPECT_EQ(PaintedAt(window, edit->BoundaryX(2), y), field);                  // no selection
  user.PressKey(kVkHome, true);
  EXPECT_EQ(PaintedAt(window, edit->BoundaryX(2), y), RGB(0xB5, 0xD7, 0xF5));
  EXPECT_EQ(PaintedAt(window, edit->BoundaryX(4) + 20, y), field);
  user.ClickAt(5, 5);  // elsewhere: the field loses the focus, with its caret
  EXPECT_NE(PaintedAt(window, edit->BoundaryX(0), y), ColorRefOfText(*edit));
}

}  // namespace
}  // namespace toolkit
