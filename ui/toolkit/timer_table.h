#pragma once
// The timers of one window: each set on a control (or on the window itself,
// control nullptr) with an id and an interval, due again an interval after
// it fires.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace toolkit {

class Control;

class TimerTable {
 public:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Control* control;
    int id;
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };

  // Setting a timer that exists restarts it with the new interval.
  void Set(Control* control, int id, uint32_t intervalMs, Clock::time_point now);
  bool Kill(Control* control, int id);
  bool IsSet(Control* control, int id) const;
  // When the earliest timer is due; nullopt when none is set.
  std::optional<Clock::time_point> NextDue() const;
  // The timers due at `now`, each then due again one interval later.
  std::vector<Timer> TakeDue(Clock::time_point now);

 private:
  std::vector<Timer> timers_;
};

}  // namespace toolkit
