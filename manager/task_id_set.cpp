/*
 * Every call locks the set's mutex, so adds, removes and lookups from several threads never
 * overlap; a repeated Add keeps one entry.
 */
#include "manager/task_id_set.h"

void TaskIdSet::Add(int id) {
  std::lock_guard<std::mutex> hold(lock_);
  ids_.insert(id);
}

void TaskIdSet::Remove(int id) {
  std::lock_guard<std::mutex> hold(lock_);
  ids_.erase(id);
}

bool TaskIdSet::Contains(int id) const {
  std::lock_guard<std::mutex> hold(lock_);
  return ids_.count(id) != 0;
}
