/*
 * Each accessor holds the single mutex for its whole body. Field reads and writes through a member
 * pointer therefore never interleave with a whole-record Snapshot or Replace.
 */
#include "manager/run_config_record.h"

std::wstring RunConfigRecord::Get(Field field) const {
  std::lock_guard<std::mutex> hold(lock_);
  return values_.*field;
}

void RunConfigRecord::Set(Field field, const std::wstring& value) {
  std::lock_guard<std::mutex> hold(lock_);
  values_.*field = value;
}

RunConfig RunConfigRecord::Snapshot() const {
  std::lock_guard<std::mutex> hold(lock_);
  return values_;
}

void RunConfigRecord::Replace(const RunConfig& values) {
  std::lock_guard<std::mutex> hold(lock_);
  values_ = values;
}
