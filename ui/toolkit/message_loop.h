#pragma once
// The UI thread's message loop: delivers messages posted to the toolkit's
// windows, fires their timers when due, and runs idle actions (a driver's
// scripted input) when nothing else waits. One per process; every call is
// made on the UI thread.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desk_user.h"
#include "platform/windowing.h"

namespace toolkit {

class DeskUser;
class DeskView;
class Window;

class MessageLoop {
 public:
  static MessageLoop& Instance();
  ~MessageLoop();

  void Register(Window* window);
  void Unregister(Window* window);
  Window* Find(platform::WindowHandle handle) const;

  // Runs until Quit; returns Quit's code. The machine's scripted user, when
  // it has one (platform/desk_user.h), acts from here on, and its screen is
  // drawn on the terminal when the machine asks for that.
  int Run();
  // Seats a scripted user at this process's windows in place of the
  // machine's (a test program's own choice; the installer never makes it).
  void UseDeskUser(std::vector<platform::DeskAction> actions);
  // Runs until `done` holds or Quit is called (a modal window's loop);
  // false when it ended by Quit, which an outer Run then sees too.
  bool RunUntil(const std::function<bool()>& done);
  // Handles every message that waits, every timer that is due and every
  // idle action, then returns.
  void RunPending();
  // Runs for that long (timers fire as they fall due).
  void RunFor(std::chrono::milliseconds duration);
  // PostQuitMessage: the loop ends with `code`.
  void Quit(int code);
  // Runs `action` on this thread the next time no message waits.
  void AddIdleAction(std::function<void()> action);

 private:
  // One message, the due timers, or one idle action, waiting at most
  // maxWaitMs for something to do; false when nothing came.
  bool Step(uint32_t maxWaitMs);
  uint32_t WaitBudget(uint32_t maxWaitMs) const;

  std::vector<Window*> windows_;
  std::deque<std::function<void()>> idle_;
  std::shared_ptr<DeskUser> deskUser_;
  std::unique_ptr<DeskView> deskView_;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace toolkit
