#pragma once
// Test support (included by tests only): the log lines a piece of code
// writes, caught in a fresh file that is the process's log meanwhile.
#include <string>

#include "platform/files.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

class CapturedLog {
 public:
  // Starts catching into `path` (a Windows path; an older file there goes).
  explicit CapturedLog(const std::wstring& path) : path_(path), log_((platform::DeleteFileAt(path), WideToAnsi(path))) {
    log_.Open();
    InstallLogger(&log_);
  }
  ~CapturedLog() { InstallLogger(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // What was logged so far.
  std::string Text() const {
    std::string text;
    platform::ReadWholeFile(path_, &text);
    return text;
  }

 private:
  std::wstring path_;
  simpleLog log_;
};
