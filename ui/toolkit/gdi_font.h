#pragma once
// The GDI font of a skin font (Win32 backend only).
#include <windows.h>

#include "ui/toolkit/font.h"

namespace toolkit {

// A new font handle; the caller deletes it with DeleteObject.
HFONT CreateGdiFont(const Font& font);

}  // namespace toolkit
