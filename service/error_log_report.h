#pragma once
// The automatic error log report: what the manager sends the first time a
// download or install error code occurs in a run. The manager supplies the
// run's values; this builds and sends the log report.
#include <string>

#include "service/log_upload_scope.h"

struct ErrorLogReport {
  std::string productId;       // the product's id; empty keeps the installer's own
  std::string productVersion;  // the product's version; empty keeps the installer's own
  std::string remark;          // "download err=3", "install err=1603"
  std::wstring packageLog;     // the package log path recorded for the run
  bool includePackageLog = false;
};

// Logs the remark, sends the main log (and, when asked, the recorded package
// log with its siblings) as a log report, logs and returns the result.
// `scope` says which files may go; its package log is the recorded one.
bool SendErrorLogReport(const ErrorLogReport& report, LogUploadScope scope = DefaultLogUploadScope());
