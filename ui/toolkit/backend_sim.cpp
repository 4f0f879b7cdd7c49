// The headless backend: messages come through the simulated machine's
// window primitives (posted from any thread or process); nothing is drawn,
// tests and the demo read the control tree instead.
#include "ui/toolkit/backend.h"

#include "ui/toolkit/window.h"

namespace toolkit::backend {

void Attach(Window&) {}

bool WaitMessage(platform::WindowMessage* message, uint32_t timeoutMs) {
  return platform::ReceiveWindowMessage(message, timeoutMs);
}

bool ReportsMoves() { return false; }

void SetIcon(Window&, int) {}

// Nothing to draw: what a repaint would draw is there at once.
void Repaint(Window& window) { window.Painted(); }

// The toolkit window keeps its own enabled state; nothing else takes input.
void EnableInput(platform::WindowHandle, bool) {}

int DropDown(Window&, const ComboBox&) { return -1; }

}  // namespace toolkit::backend
