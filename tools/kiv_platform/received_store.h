#pragma once
// What kiv-platform received, kept as JSON lines in its data folder: one
// file per service ("<data>/received/<service>.jsonl"), one line per request
// with the time, the run's client id where one is known, the path, the
// headers that matter and the decoded body. Uploaded files are kept under
// "<data>/uploads/" and their lines name the stored copy. Writers on any
// thread; each line is written whole under one lock.
#include <cjson/cJSON.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kiv_platform {

class ReceivedStore {
 public:
  explicit ReceivedStore(std::string dataFolder);
  // Creates the folders; false when they can not be made.
  bool Open();
  // Adds "time" (UTC, milliseconds) as the first member and appends the
  // object as one line of `service`'s file; takes ownership of `line`.
  bool Append(const std::string& service, cJSON* line);
  // Stores an uploaded file's bytes under a new name made from `fileName`
  // (only letters, digits, ".", "-" and "_" kept) and returns its path;
  // empty when it can not be written.
  std::string SaveUpload(const std::string& fileName, const std::string& bytes);
  // The last `count` lines of `service`'s file, newest first.
  std::vector<std::string> Latest(const std::string& service, size_t count) const;
  std::string ServiceFile(const std::string& service) const;

 private:
  const std::string data_;
  mutable std::mutex lock_;  // guards the files and uploadCount_
  unsigned uploadCount_ = 0;
};

// "2026-12-12T20:05:01.123Z" for now.
std::string UtcNowText();

}  // namespace kiv_platform
