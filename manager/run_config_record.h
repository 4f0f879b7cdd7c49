#pragma once
// The run configuration as the manager holds it during the run: the window,
// the download thread and the engine's callbacks change its fields while
// another thread writes it to its file, so every access takes one lock.
#include <mutex>
#include <string>

#include "config/run_config.h"

class RunConfigRecord {
 public:
  // One of the six fields, e.g. &RunConfig::Status.
  using Field = std::wstring RunConfig::*;

  std::wstring Get(Field field) const;
  void Set(Field field, const std::wstring& value);
  // All six values as they are at one moment.
  RunConfig Snapshot() const;
  void Replace(const RunConfig& values);

 private:
  mutable std::mutex lock_;
  RunConfig values_;
};
