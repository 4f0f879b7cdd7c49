#pragma once
// The machine's scripted user (platform/desk_user.h) at the toolkit's
// windows: the message loop lets it act between messages, one action at a
// time, at a person's pace.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desk_user.h"

namespace toolkit {

class Window;

class DeskUser {
 public:
  explicit DeskUser(std::vector<platform::DeskAction> actions) : actions_(std::move(actions)) {}

  bool Pending() const { return next_ < actions_.size(); }
  // Carries out the next action when its control is shown in one of
  // `windows`, calling `beforeClick` first; true when it clicked.
  bool Act(const std::vector<Window*>& windows, const std::function<void()>& beforeClick);

 private:
  std::vector<platform::DeskAction> actions_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point lastClick_{};
  // Since when the next action's control could be clicked; unset while not.
  std::optional<std::chrono::steady_clock::time_point> usableSince_;
};

}  // namespace toolkit
