/*
 * Each method holds the list mutex for its whole body. Appending to a deque keeps earlier tasks'
 * addresses, so references and pointers already handed out stay valid.
 */
#include "manager/task_list.h"

DownTask& TaskList::Add(const DownTask& task) {
  std::lock_guard<std::mutex> hold(lock_);
  return tasks_.emplace_back(task);
}

DownTask* TaskList::Find(int id) {
  std::lock_guard<std::mutex> hold(lock_);
  for (DownTask& task : tasks_) {
    // Linear search; when ids repeat, the earliest task wins.
    if (task.id == id) return &task;
  }
  return nullptr;
}

int TaskList::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(tasks_.size());
}

void TaskList::ForEach(const std::function<void(DownTask&)>& visit) {
  std::lock_guard<std::mutex> hold(lock_);
  for (DownTask& task : tasks_) visit(task);
}

std::vector<DownTask*> TaskList::All() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<DownTask*> all;
  for (DownTask& task : tasks_) all.push_back(&task);
  return all;
}
