#pragma once
// The taskbar button's attention blink, one step every 500 ms while the run
// waits for the user: 2.5 s of rest, then 3 s of the button flashing full
// and empty, over again, until the window has the keyboard focus.
#include <optional>

class AttentionBlink {
 public:
  // One timer tick; the taskbar value to set (100 or 0), or none for a tick
  // of rest.
  std::optional<int> Tick(bool windowFocused);

 private:
  int counter_ = 0;
};
