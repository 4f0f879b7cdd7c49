// The Win32 painter draws the shown controls of a window into a device
// context: colours, images decoded from the skin, the progress bar's fill
// and text, read back pixel by pixel.
#include "ui/toolkit/window_painter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/machine_fixture.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

class PaintWindowUnderTest : public Window {
  std::string LayoutFile() const override { return "paint.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_paint_test"; }
};

class WindowPainterTest : public platform::testing::MachineTest {};

TEST_F(WindowPainterTest, PaintsColoursImagesProgressAndTextOfShownControlsOnly) {
  std::ifstream file(KIV_TEST_SKIN, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  SkinArchive skin;
  ASSERT_TRUE(skin.Open(bytes.str()));
  PaintWindowUnderTest window;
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

}  // namespace
}  // namespace toolkit
