#include "ui/toolkit/message_loop.h"

#include <algorithm>

#include "system/log.h"
#include "ui/toolkit/backend.h"
#include "ui/toolkit/desk_user.h"
#include "ui/toolkit/desk_view.h"
#include "ui/toolkit/messages.h"
#include "ui/toolkit/window.h"

namespace toolkit {

MessageLoop& MessageLoop::Instance() {
  static MessageLoop loop;
  return loop;
}

MessageLoop::~MessageLoop() = default;

void MessageLoop::Register(Window* window) { windows_.push_back(window); }

void MessageLoop::Unregister(Window* window) { std::erase(windows_, window); }

Window* MessageLoop::Find(platform::WindowHandle handle) const {
  for (Window* window : windows_) {
    if (handle != 0 && window->Handle() == handle) return window;
  }
  return nullptr;
}

void MessageLoop::UseDeskUser(std::vector<platform::DeskAction> actions) {
  deskUser_ = std::make_shared<DeskUser>(std::move(actions));
}

int MessageLoop::Run() {
  if (!deskUser_) {
    std::vector<platform::DeskAction> actions = platform::DeskUserActions();
    if (!actions.empty()) deskUser_ = std::make_shared<DeskUser>(std::move(actions));
  }
  if (!deskView_) {
    if (platform::TerminalScreen mode = platform::ScreenOnTerminal(); mode != platform::TerminalScreen::kNone) {
      deskView_ = std::make_unique<DeskView>(stdout, mode);
    }
  }
  RunUntil([] { return false; });
  quit_ = false;
  return quitCode_;
}

bool MessageLoop::RunUntil(const std::function<bool()>& done) {
  while (!quit_ && !done()) {
    Step(1000);
    if (deskView_) deskView_->Show(windows_, false);
  }
  return !quit_;
}

void MessageLoop::RunPending() {
  while (!quit_ && Step(0)) {
  }
}

void MessageLoop::RunFor(std::chrono::milliseconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  for (auto now = std::chrono::steady_clock::now(); !quit_ && now < end; now = std::chrono::steady_clock::now()) {
    Step(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()));
  }
}

void MessageLoop::Quit(int code) {
  quit_ = true;
  quitCode_ = code;
}

void MessageLoop::AddIdleAction(std::function<void()> action) { idle_.push_back(std::move(action)); }

// Not past the earliest timer, and not at all while an idle action waits;
// briefly while the scripted user has something left to do.
uint32_t MessageLoop::WaitBudget(uint32_t maxWaitMs) const {
  if (!idle_.empty()) return 0;
  if (deskUser_ && deskUser_->Pending()) maxWaitMs = std::min<uint32_t>(maxWaitMs, 100);
  if (deskView_) maxWaitMs = std::min<uint32_t>(maxWaitMs, 250);
  auto now = std::chrono::steady_clock::now();
  for (Window* window : windows_) {
    if (auto due = window->NextTimerDue()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count();
      maxWaitMs = static_cast<uint32_t>(std::clamp<long long>(left, 0, maxWaitMs));
    }
  }
  return maxWaitMs;
}

bool MessageLoop::Step(uint32_t maxWaitMs) {
  platform::WindowMessage message;
  if (backend::WaitMessage(&message, WaitBudget(maxWaitMs))) {
    if (Window* window = Find(message.window)) {
      if (message.message == kWmCopyData) {
        window->OnCopyData(message.data);
      } else {
        window->Send(message.message, message.wParam, message.lParam);
      }
    } else {
      Log(2, "[WARN] toolkit, message 0x%X for unknown window %u dropped.", message.message, message.window);
    }
    return true;
  }
  bool fired = false;
  auto now = std::chrono::steady_clock::now();
  // A timer's handler may close windows: walk a copy, skip the gone ones.
  std::vector<Window*> windows = windows_;
  for (Window* window : windows) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) continue;
    auto due = window->NextTimerDue();
    if (due && *due <= now) {
      window->FireDueTimers(now);
      fired = true;
    }
  }
  if (fired) return true;
  // The user may close windows: hold it across the click.
  // What the user clicks at is on the terminal first, however recent the
  // last picture.
  auto showScreen = [this] {
    if (deskView_) deskView_->Show(windows_, true);
  };
  if (std::shared_ptr<DeskUser> user = deskUser_; user && user->Act(std::vector<Window*>(windows_), showScreen)) {
    return true;
  }
  if (idle_.empty()) return false;
  std::function<void()> action = std::move(idle_.front());
  idle_.pop_front();
  action();
  return true;
}

}  // namespace toolkit
