#pragma once
// What a toolkit backend does for the backend-neutral windows: wait for the
// next message and show what changed. The headless backend (the simulated
// machine's build) takes messages from the platform's window primitives and
// draws nothing; the Win32 backend paints with GDI/GDI+.
#include <cstdint>

#include "platform/windowing.h"

namespace toolkit {

class ComboBox;
class Window;

namespace backend {

// Takes over the native side of a window that has just been created: the
// Win32 backend routes its input and paint messages to the window.
void Attach(Window& window);
// The next message to a window of this process; false when none came within
// timeoutMs.
bool WaitMessage(platform::WindowMessage* message, uint32_t timeoutMs);
// Whether the system tells a window that it moved (WM_MOVE); where it does
// not, the toolkit does.
bool ReportsMoves();
// WM_SETICON, large and small, from the executable's icon resource, each
// at the system's icon size raised to the next multiple of 16. The headless
// backend shows no icons.
void SetIcon(Window& window, int resourceId);
// The window's look changed.
void Repaint(Window& window);
// A modal run takes input from its owner and gives it back. The Win32
// backend tells the system, so that Windows itself refuses the owner's
// clicks and keys and gives the focus back to it at the end.
void EnableInput(platform::WindowHandle window, bool enabled);
// Shows the combo's list below it and waits for the user: the index of the
// item clicked, or -1 when the list was dismissed (a click elsewhere,
// Escape, another window taking the mouse). The headless backend shows no
// list (-1): its users choose items through SelectItem.
int DropDown(Window& window, const ComboBox& combo);

}  // namespace backend
}  // namespace toolkit
