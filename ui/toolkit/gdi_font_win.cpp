#include "ui/toolkit/gdi_font.h"

namespace toolkit {

HFONT CreateGdiFont(const Font& font) {
  // A negative height asks for the character height, as the skin gives it.
  return CreateFontW(-font.size, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, font.underline ? TRUE : FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
}

}  // namespace toolkit
