#pragma once
// The run's tasks in insertion order. Tasks are never removed during a run,
// so a task found here stays where it is while other threads add tasks or
// walk the list; the lock only guards the list's shape, the fields of a task
// guard themselves (down_task.h).
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "manager/down_task.h"

class TaskList {
 public:
  // Appends a copy of `task` and gives the stored task.
  DownTask& Add(const DownTask& task);
  // The first task with that id; null when there is none.
  DownTask* Find(int id);
  int Count() const;
  // Every task in list order. The list is locked meanwhile: `visit` must
  // not call back into the list.
  void ForEach(const std::function<void(DownTask&)>& visit);
  // The stored tasks themselves, in list order, for walks that call out
  // (the engine, the window) and must not hold the lock.
  std::vector<DownTask*> All();

 private:
  mutable std::mutex lock_;
  std::deque<DownTask> tasks_;
};
