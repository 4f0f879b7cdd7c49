#pragma once
// A set of task ids that engine threads and the window change at once (the
// tasks whose package digest matched).
#include <mutex>
#include <set>

class TaskIdSet {
 public:
  void Add(int id);
  void Remove(int id);
  bool Contains(int id) const;

 private:
  mutable std::mutex lock_;
  std::set<int> ids_;
};
