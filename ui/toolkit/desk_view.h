#pragma once
// The simulated machine's screen on the terminal (platform/desk_user.h):
// the message loop hands it the process's windows between messages, and it
// prints the shown ones as text (screen_text.h) when what they show
// changed, at most a few times a second so a moving progress bar does not
// flood the terminal. On a terminal the picture is redrawn in place;
// into a file or a pipe each new picture is appended.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desk_user.h"

namespace toolkit {

class Window;

class DeskView {
 public:
  DeskView(std::FILE* out, platform::TerminalScreen mode) : out_(out), mode_(mode) {}

  // Prints the picture when it changed; unless `now`, only when the last
  // one is a moment old.
  void Show(const std::vector<Window*>& windows, bool now);

 private:
  std::vector<std::string> Picture(const std::vector<Window*>& windows) const;
  void Print(const std::vector<std::string>& picture);

  std::FILE* out_;
  platform::TerminalScreen mode_;
  std::vector<std::string> shown_;
  std::chrono::steady_clock::time_point lastPrint_{};
};

}  // namespace toolkit
