// Text measured with GDI in the real font, the way the painter draws it.
#include <windows.h>

#include "ui/toolkit/gdi_font.h"
#include "ui/toolkit/text_metrics.h"

namespace toolkit {

Size MeasureText(const Font& font, const std::wstring& text, int wrapWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT handle = CreateGdiFont(font);
  HGDIOBJ previous = SelectObject(dc, handle);
  RECT rect{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  UINT format = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  // An empty text still takes a line's height.
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &rect, format);
  SelectObject(dc, previous);
  DeleteObject(handle);
  DeleteDC(dc);
  return {text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace toolkit
