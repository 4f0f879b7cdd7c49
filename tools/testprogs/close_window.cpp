// Test program: close_window CLASS TITLE WAIT_MS
// Waits up to WAIT_MS for a top-level window CLASS/TITLE (another program's),
// then posts WM_CLOSE to every such window until none is left, for up to
// WAIT_MS more. Exit code: 0 closed, 1 never shown, 2 still there.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/windowing.h"

namespace {

constexpr uint32_t kWmClose = 0x0010;

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

// Polls `done` every 100 ms until it holds or `waitMs` passed.
template <class Condition>
bool WaitFor(Condition done, long waitMs) {
  for (long waited = 0;; waited += 100) {
    if (done()) return true;
    if (waited >= waitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  const std::wstring className = Wide(argv[1]), title = Wide(argv[2]);
  const long waitMs = std::atol(argv[3]);
  platform::WindowHandle window = 0;
  if (!WaitFor([&] { return (window = platform::FindTopLevelWindow(className, title)) != 0; }, waitMs)) return 1;
  const bool closed = WaitFor(
      [&] {
        window = platform::FindTopLevelWindow(className, title);
        if (window != 0) platform::PostWindowMessage(window, kWmClose, 0, 0);
        return window == 0;
      },
      waitMs);
  return closed ? 0 : 2;
}
