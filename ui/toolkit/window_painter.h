#pragma once
// Paints a toolkit window's shown controls with GDI and GDI+ (Win32 backend
// only): background colour and image, text in the control's font, colour
// and alignment, the progress bar's fill, a check box's tick, an edit's
// hint. Images come from the window's skin, decoded once by GDI+.
#include <windows.h>

namespace toolkit {

class Window;

void PaintWindow(Window& window, HDC dc);

}  // namespace toolkit
