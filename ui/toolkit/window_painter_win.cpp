/*
 * Paints a window in one pass into an off-screen bitmap. PaintWindow lays out the window and fills
 * the background, then PaintControl walks the tree depth first, parents before children, drawing
 * for each shown control its bkcolor, state image, progress fill, check box frame and tick, edit
 * selection, text and caret. Decoded images are cached by skin and file name for the life of the
 * process, and GDI+ is started on the first paint.
 */
#include "ui/toolkit/window_painter.h"

#include <shlwapi.h>

#include <map>
#include <memory>

#include "system/text_convert.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/gdiplus_win.h"
#include "ui/toolkit/gdi_font.h"
#include "ui/toolkit/nine_part.h"
#include "ui/toolkit/progress_bar.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

// Alpha is dropped: 0x801398F0 becomes RGB(0x13, 0x98, 0xF0).
COLORREF ColorRefOf(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

void StartGdiplus() {
  // A function-local static, so GDI+ starts up once, on the first call, and is never shut down
  // here.
  static ULONG_PTR token = [] {
    ULONG_PTR started = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&started, &input, nullptr);
    return started;
  }();
  (void)token;
}

// Decoded images by skin and file name; a file that does not decode is
// remembered as nullptr and not tried again.
Gdiplus::Bitmap* ImageOf(const SkinArchive& skin, const std::wstring& file) {
  // Keyed by the skin's address, so another SkinArchive object holding the same bytes decodes
  // again; entries are never removed.
  static std::map<std::pair<const SkinArchive*, std::wstring>, std::unique_ptr<Gdiplus::Bitmap>> cache;
  auto key = std::make_pair(&skin, file);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  if (std::optional<std::string> bytes = skin.Read(WideToUtf8(file))) {
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes->data()), static_cast<UINT>(bytes->size()));
    if (stream) {
      bitmap.reset(Gdiplus::Bitmap::FromStream(stream));
      stream->Release();
      if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    }
  }
  return cache.emplace(key, std::move(bitmap)).first->second.get();
}

void FillRectWith(HDC dc, const Rect& r, COLORREF color) {
  RECT rect{r.left, r.top, r.right, r.bottom};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The image's source area (the whole file unless given) laid on the control
// in nine parts when it has a corner. Edge pixels are mirrored, not blended
// with the transparent outside, so stretched parts keep clean borders.
void DrawImage(Gdiplus::Graphics& graphics, Gdiplus::Bitmap& image, const ImageAttribute& spec, const Rect& r) {
  Rect source = spec.source;
  // An all-zero source rectangle means the whole image.
  if (source == Rect{}) source = {0, 0, static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight())};
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  for (const ImagePart& part : NinePartLayout(r, source, spec.corner)) {
    graphics.DrawImage(&image, Gdiplus::Rect(part.dest.left, part.dest.top, part.dest.Width(), part.dest.Height()),
                       part.source.left, part.source.top, part.source.Width(), part.source.Height(), Gdiplus::UnitPixel,
                       &attributes);
  }
}

// The image for the control's state: "disabledimage", "pushedimage" (the
// button is down and the mouse still over it) or "hotimage" when the layout
// gives one, else the background image.
ImageAttribute StateImage(const Window& window, const Control& control) {
  // Disabled beats pushed and pushed beats hot; pushed needs the control to be both pressed and
  // hot, so dragging off a pressed button shows its hot-free look.
  const wchar_t* state = !control.IsEnabled()                                       ? L"disabledimage"
                         : window.Pressed() == &control && window.Hot() == &control ? L"pushedimage"
                         : window.Hot() == &control                                 ? L"hotimage"
                                                                                    : nullptr;
  ImageAttribute image;
  // A state attribute that is absent, fails to parse or names no file falls back to the background
  // image.
  if (state && ParseImageAttribute(control.Attribute(state), &image) && !image.file.empty()) return image;
  return control.BkImage();
}

void DrawControlText(Window& window, HDC dc, const Control& control, const std::wstring& text, COLORREF color) {
  if (text.empty()) return;
  HFONT font = CreateGdiFont(window.FontOf(control));
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  RECT rect{control.Pos().left, control.Pos().top, control.Pos().right, control.Pos().bottom};
  // Word-broken text starts at the top; single-line text is centred vertically.
  UINT format = DT_NOPREFIX | (control.WordBreak() ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  format |= control.TextAlign() == Align::kCenter  ? DT_CENTER
            : control.TextAlign() == Align::kRight ? DT_RIGHT
                                                   : DT_LEFT;
  DrawTextW(dc, text.c_str(), -1, &rect, format);
  SelectObject(dc, previous);
  DeleteObject(font);
}

// The focused field's selection, behind its text, and its caret: a line at
// the caret's boundary, inset from the field's top and bottom.
constexpr int kCaretInset = 5;

void PaintSelection(HDC dc, const Edit& edit) {
  const EditBuffer& buffer = edit.Buffer();
  if (!buffer.HasSelection()) return;
  const Rect& r = edit.Pos();
  FillRectWith(dc,
               {edit.BoundaryX(buffer.SelectionBegin()), r.top + kCaretInset, edit.BoundaryX(buffer.SelectionEnd()),
                r.bottom - kCaretInset},
               RGB(0xB5, 0xD7, 0xF5));
}

void PaintCaret(HDC dc, const Edit& edit, COLORREF color) {
  const Rect& r = edit.Pos();
  const int x = edit.BoundaryX(edit.Buffer().Caret());
  FillRectWith(dc, {x, r.top + kCaretInset, x + 1, r.bottom - kCaretInset}, color);
}

void PaintControl(Window& window, HDC dc, Gdiplus::Graphics& graphics, const Control& control) {
  if (!control.IsVisible()) return;
  const Rect& r = control.Pos();
  uint32_t color = 0;
  if (ParseColor(control.Attribute(L"bkcolor"), &color)) FillRectWith(dc, r, ColorRefOf(color));
  const ImageAttribute look = StateImage(window, control);
  if (!look.file.empty() && window.Skin()) {
    if (Gdiplus::Bitmap* image = ImageOf(*window.Skin(), look.file)) DrawImage(graphics, *image, look, r);
  }
  if (auto* progress = dynamic_cast<const ProgressBar*>(&control)) {
    Rect done = r;
    // A 200-pixel bar at Value 37 fills to left + 200 * 37 / 100 = left + 74, the integer division
    // truncating.
    done.right = r.left + r.Width() * progress->Value() / 100;
    FillRectWith(dc, done, RGB(0x13, 0x98, 0xF0));
  }
  // The drawn frame and tick appear only when the check box has no background image.
  if (auto* box = dynamic_cast<const CheckBox*>(&control); box && control.BkImage().file.empty()) {
    RECT frame{r.left, r.top, r.right, r.bottom};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (box->IsSelected()) FillRectWith(dc, {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, RGB(0x13, 0x98, 0xF0));
  }
  // A disabled control's text is grey whatever its text colour.
  COLORREF textColor = control.IsEnabled() ? ColorRefOf(control.TextColor()) : RGB(0xA0, 0xA0, 0xA0);
  const auto* edit = dynamic_cast<const Edit*>(&control);
  // Selection and caret show only on the focused, enabled edit; the selection is filled before the
  // text so the text is drawn over it.
  const bool editing = edit && window.Focused() == &control && control.IsEnabled();
  if (editing) PaintSelection(dc, *edit);
  // An empty edit shows its hint in grey, even while focused.
  if (edit && edit->Text().empty()) {
    DrawControlText(window, dc, control, edit->HintText(), RGB(0xA0, 0xA0, 0xA0));
  } else {
    DrawControlText(window, dc, control, control.Text(), textColor);
  }
  if (editing) PaintCaret(dc, *edit, textColor);
  // Children are painted after their parent and in order, so the last is on top, matching
  // DeepestAt's last-drawn-wins hit order.
  for (const auto& child : control.Children()) PaintControl(window, dc, graphics, *child);
}

}  // namespace

void PaintWindow(Window& window, HDC dc) {
  StartGdiplus();
  window.Layout();
  const Size size = window.ClientSize();
  // Drawn off screen, then copied at once: no flicker.
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, size.width, size.height);
  HGDIOBJ previous = SelectObject(buffer, bitmap);
  const std::optional<uint32_t> seeThrough = window.TransparentColor();
  // The background is the layout's see-through colour when it has one, else white.
  FillRectWith(buffer, {0, 0, size.width, size.height}, seeThrough ? ColorRefOf(*seeThrough) : RGB(0xFF, 0xFF, 0xFF));
  {
    // The Graphics object is scoped so it is destroyed before the buffer is copied to the screen.
    Gdiplus::Graphics graphics(buffer);
    if (window.Root()) PaintControl(window, buffer, graphics, *window.Root());
  }
  BitBlt(dc, 0, 0, size.width, size.height, buffer, 0, 0, SRCCOPY);
  // The old bitmap is selected back before deleting, since GDI does not delete a bitmap still
  // selected into a DC.
  SelectObject(buffer, previous);
  DeleteObject(bitmap);
  DeleteDC(buffer);
}

}  // namespace toolkit
