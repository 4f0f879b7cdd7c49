#include "ui/toolkit/desk_user.h"

#include "system/log.h"
#include "system/text_convert.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/headless_driver.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

// A person takes a moment between two clicks, and looks at what is shown
// before clicking on it; the window settles meanwhile.
constexpr std::chrono::milliseconds kPause{500};

// The latest window first: a box lies over the window that opened it.
Window* ShowingControl(const std::vector<Window*>& windows, const std::wstring& name) {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    Window* window = *it;
    if (platform::IsWindowVisibleNow(window->Handle()) && HeadlessDriver(*window).IsShown(name)) return window;
  }
  return nullptr;
}

// A person waits for a greyed-out button to come alive.
Window* UsableControl(const std::vector<Window*>& windows, const std::wstring& name) {
  Window* window = ShowingControl(windows, name);
  if (!window) return nullptr;
  const Control* control = window->FindControl(name);
  return control && control->IsEnabled() ? window : nullptr;
}

}  // namespace

bool DeskUser::Act(const std::vector<Window*>& windows, const std::function<void()>& beforeClick) {
  if (!Pending() || std::chrono::steady_clock::now() - lastClick_ < kPause) return false;
  const platform::DeskAction& action = actions_[next_];
  Window* window = action.waitFor.empty() || ShowingControl(windows, action.waitFor)
                       ? UsableControl(windows, action.click)
                       : nullptr;
  const auto now = std::chrono::steady_clock::now();
  if (!window) {
    usableSince_.reset();
    return false;
  }
  if (!usableSince_) usableSince_ = now;
  if (now - *usableSince_ < kPause) return false;
  usableSince_.reset();
  beforeClick();
  ++next_;
  lastClick_ = now;
  Log(3, "[INFO] desk user clicks %s.", WideToAnsi(action.click).c_str());
  if (action.type.empty()) {
    HeadlessDriver(*window).Click(action.click);
  } else {
    HeadlessDriver(*window).TypeText(action.click, action.type);
  }
  return true;
}

}  // namespace toolkit
