/*
 * Keeps one window's timers in an unordered vector; Set replaces any timer with the same control
 * and id, NextDue scans for the earliest due time, and TakeDue returns a copy of each due timer
 * while rescheduling it in place.
 */
#include "ui/toolkit/timer_table.h"

#include <algorithm>

namespace toolkit {

void TimerTable::Set(Control* control, int id, uint32_t intervalMs, Clock::time_point now) {
  Kill(control, id);
  // A zero interval is raised to 1 ms so a timer is never due again at the same instant: Set(c, 7,
  // 0, t) is first due at t + 1 ms.
  std::chrono::milliseconds interval(std::max<uint32_t>(intervalMs, 1));
  timers_.push_back({control, id, interval, now + interval});
}

bool TimerTable::Kill(Control* control, int id) {
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.control == control && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

bool TimerTable::IsSet(Control* control, int id) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.control == control && t.id == id; });
}

std::optional<TimerTable::Clock::time_point> TimerTable::NextDue() const {
  std::optional<Clock::time_point> next;
  for (const Timer& t : timers_) {
    if (!next || t.due < *next) next = t.due;
  }
  return next;
}

std::vector<TimerTable::Timer> TimerTable::TakeDue(Clock::time_point now) {
  std::vector<Timer> due;
  for (Timer& t : timers_) {
    if (t.due > now) continue;
    due.push_back(t);
    t.due = now + t.interval;  // a late tick is not repeated
  }
  return due;
}

}  // namespace toolkit
