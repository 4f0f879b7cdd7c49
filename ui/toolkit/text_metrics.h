#pragma once
// Text measurement in a font, as the backend draws text: the headless backend
// with fixed metrics, the Win32 backend with the real font.
#include <string>

#include "ui/toolkit/font.h"
#include "ui/toolkit/geometry.h"

namespace toolkit {

// The size `text` takes in `font`: on one line when wrapWidth is 0, else
// broken into lines no wider than wrapWidth (at spaces where it can, inside
// a word where a word alone is wider).
Size MeasureText(const Font& font, const std::wstring& text, int wrapWidth);

}  // namespace toolkit
