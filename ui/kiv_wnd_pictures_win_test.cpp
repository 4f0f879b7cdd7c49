// Pictures of the main window's pages, the boxes and the mask with its tip,
// painted by the Win32 painter as the screen shows them and saved as PNG
// files (<build>/pictures/, for a look); each must have its window's size as
// the system has it and must not be blank. The texts are the build's
// (simplified Chinese): Wine draws them with a CJK font where one is installed.
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/kiv_wnd_test_fixture.h"
#include "ui/mask_wnd.h"
#include "ui/prompt_catalogue.h"
#include "ui/redeem_box_wnd.h"
#include "ui/toolkit/gdiplus_win.h"
#include "ui/toolkit/window_painter.h"

namespace {

using namespace kiv_wnd_testing;

// The PNG encoder of GDI+.
bool PngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  Gdiplus::GetImageEncodersSize(&count, &bytes);
  std::vector<char> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (bytes == 0 || Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(encoders[i].MimeType) == L"image/png") {
      *clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

class KivWndPicturesTest : public KivWndTest {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr);
    CreateDirectoryA(KIV_PICTURES_DIR, nullptr);
    KivWndTest::SetUp();
  }
  void TearDown() override {
    KivWndTest::TearDown();
    Gdiplus::GdiplusShutdown(gdiplus_);
  }

  // Paints `window` into a bitmap of its size, saves it as `name`.png and
  // checks it: the system's size of the window, and not one colour only (the
  // mask is mostly its see-through shade).
  void Picture(toolkit::Window& window, const wchar_t* name) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(reinterpret_cast<HWND>(window.Handle()), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    window.Layout();
    toolkit::PaintWindow(window, dc);
    std::set<COLORREF> colours;
    for (int y = 0; y < height; y += 2) {
      for (int x = 0; x < width; x += 2) colours.insert(GetPixel(dc, x, y));
    }
    SelectObject(dc, previous);
    EXPECT_GT(colours.size(), 2u) << "a blank picture";
    Gdiplus::Bitmap picture(bitmap, nullptr);
    EXPECT_EQ(static_cast<int>(picture.GetWidth()), width);
    EXPECT_EQ(static_cast<int>(picture.GetHeight()), height);
    CLSID png;
    ASSERT_TRUE(PngEncoder(&png));
    const std::string folder = KIV_PICTURES_DIR;
    const std::wstring file = std::wstring(folder.begin(), folder.end()) + L"/" + name + L".png";
    EXPECT_EQ(picture.Save(file.c_str(), &png, nullptr), Gdiplus::Ok);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  // Takes the picture of the box of `className` once it shows, then clicks
  // `button` on it.
  void PictureOfBoxThenClick(const wchar_t* className, const wchar_t* title, const wchar_t* name,
                             const wchar_t* button) {
    MessageLoop::Instance().AddIdleAction([=, this] {
      toolkit::Window* box = TopWindow(className, title);
      ASSERT_NE(box, nullptr) << "no " << std::string(name, name + wcslen(name));
      Picture(*box, name);
      HeadlessDriver(*box).Click(button);
    });
  }

 private:
  ULONG_PTR gdiplus_ = 0;
};

TEST_F(KivWndPicturesTest, EveryPageEveryBoxAndTheMask) {
  HeadlessDriver user(*window_);
  Picture(*window_, L"before");
  ASSERT_TRUE(user.Click(L"btn_settings"));
  Picture(*window_, L"settings");
  ASSERT_TRUE(user.Click(L"btn_upIcon"));
  ASSERT_TRUE(user.Click(L"btn_eula"));
  Picture(*window_, L"terms");
  ASSERT_TRUE(user.Click(L"btn_eula"));

  PictureOfBoxThenClick(L"kiv_messagebox", L"messagebox", L"messagebox", L"btn_cancel");
  window_->ShowPrompt(Prompt::kCloseConfirmation);
  PictureOfBoxThenClick(L"kiv_privacybox", L"privacybox", L"privacybox", L"btn_not_agree");
  window_->ShowPrivacyBox();
  {
    CRedeemBoxWnd box(*window_, L"Inkwell Plus", L"Leave your e-mail address and we send you the code.",
                      Text(L"continue_to_install"), Text(L"give_up"));
    ASSERT_TRUE(box.Create(skin_, window_->Handle(), L"redeembox"));
    box.SetTexts(Text(L"please_input_email"), Text(L"please_input_correct_email"), Text(L"email_long_than_50"),
                 Text(L"email_address"), Text(L"redeem_tip"));
    box.Center();
    box.Show(true);
    MessageLoop::Instance().RunPending();
    Picture(box, L"redeembox");
  }

  ShowDownloadingPage();
  window_->StartProgressDisplay();
  window_->OnDownloadProgress(1000, 800, 1, 1);
  Tick();
  Picture(*window_, L"downloading");
  ASSERT_NE(window_->Mask(), nullptr);
  window_->Mask()->ShowRedeemTip(Text(L"redeem_tip"));
  MessageLoop::Instance().RunPending();
  Picture(*window_->Mask(), L"mask");
  window_->ShowPageAfter();
  Picture(*window_, L"after");
  window_->ShowPageFailed();
  Picture(*window_, L"failed");
}

}  // namespace
