#include "ui/toolkit/desk_view.h"

#include "platform/windowing.h"
#include "ui/toolkit/screen_text.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

constexpr std::chrono::milliseconds kMinInterval{250};
const char* const kRule = "+------------------------------------------------------------";

}  // namespace

void DeskView::Show(const std::vector<Window*>& windows, bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - lastPrint_ < kMinInterval) return;
  std::vector<std::string> picture = Picture(windows);
  // With every window gone the last picture stays: it shows how the run ended.
  if (picture.empty() || picture == shown_) return;
  Print(picture);
  shown_ = std::move(picture);
  lastPrint_ = time;
}

// Every shown window, the latest (a box over the main window) last.
std::vector<std::string> DeskView::Picture(const std::vector<Window*>& windows) const {
  std::vector<std::string> picture;
  for (Window* window : windows) {
    if (!platform::IsWindowVisibleNow(window->Handle())) continue;
    std::vector<std::string> lines = ScreenText(*window);
    if (lines.empty()) continue;  // a mask or a frame: nothing to read
    picture.push_back(kRule);
    for (std::string& line : lines) picture.push_back("| " + line);
  }
  if (!picture.empty()) picture.push_back(kRule);
  return picture;
}

void DeskView::Print(const std::vector<std::string>& picture) {
  if (mode_ == platform::TerminalScreen::kRedraw && !shown_.empty()) {
    // Up to the old picture's first line, then clear to the end.
    std::fprintf(out_, "\x1b[%zuF\x1b[J", shown_.size());
  } else if (!shown_.empty()) {
    std::fputc('\n', out_);
  }
  for (const std::string& line : picture) std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace toolkit
