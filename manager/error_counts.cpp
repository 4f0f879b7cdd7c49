/*
 * Each lookup holds the lock; Count default-inserts a zero and increments it, while Occurrences
 * uses find and adds nothing.
 */
#include "manager/error_counts.h"

bool ErrorCounts::Count(int key) {
  std::lock_guard<std::mutex> hold(lock_);
  return ++counts_[key] == 1;
}

int ErrorCounts::Occurrences(int key) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = counts_.find(key);
  return found == counts_.end() ? 0 : found->second;
}
