// The demo product's main program, which the demo packages install under the
// product's executable name (Inkwell.exe, Mosswell.exe). It shows a window of
// class "KivDemoApp" titled with its program name without extension, and
// stays until a message is posted to that window (WM_CLOSE, for example),
// the window is closed, or ten minutes have passed, so that a forgotten copy
// does not linger. It notes its arguments, joined by blanks, in
// "started_with.txt" beside itself, so that a test sees how it was started.
#include <fstream>
#include <string>

#include "platform/process.h"
#include "platform/windowing.h"
#include "system/text_convert.h"

constexpr int kLifetimeMs = 10 * 60 * 1000;
constexpr int kPollMs = 200;

// argv[0] rather than the module path: a simulated machine reports its own
// profile's program there, not this one. argv[0] names this program's file
// as the host opens it (on the simulated machine its host path), so the note
// of the arguments is written with the host's own file calls.
int main(int argc, char** argv) {
  if (argc < 1) return 1;
  const std::string self = argv[0];
  const size_t folderEnd = self.find_last_of("\\/") + 1;
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  std::ofstream(self.substr(0, folderEnd) + "started_with.txt", std::ios::binary) << arguments;
  std::wstring name = Utf8ToWide(self.substr(folderEnd));
  name = name.substr(0, name.rfind(L'.'));
  platform::WindowHandle window = platform::CreateTopLevelWindow(L"KivDemoApp", name);
  if (window == 0) return 1;
  platform::ShowWindowAs(window, platform::kSwShow);
  // A posted WM_CLOSE comes back here on the simulated machine; on Windows
  // the window's default handling destroys the window instead.
  platform::WindowMessage message;
  for (int waitedMs = 0; waitedMs < kLifetimeMs && platform::IsWindowVisibleNow(window); waitedMs += kPollMs) {
    if (platform::ReceiveWindowMessage(&message, kPollMs)) break;
  }
  platform::DestroyTopLevelWindow(window);
  return 0;
}
