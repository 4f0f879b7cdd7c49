/*
 * Turns an ErrorLogReport into one CLogReporter send, logging the remark before and the result
 * after.
 */
#include "service/error_log_report.h"

#include "service/log_reporter.h"
#include "system/log.h"

bool SendErrorLogReport(const ErrorLogReport& report, LogUploadScope scope) {
  Log(3, "[INFO] auto report error log, remark=[%s].", report.remark.c_str());
  CLogReporter reporter;
  // Empty values leave the installer's own product id and version in place.
  if (!report.productId.empty()) reporter.SetProductId(report.productId);
  if (!report.productVersion.empty()) reporter.SetProductVersion(report.productVersion);
  reporter.SetRemark(report.remark);
  // The scope learns the recorded package log even when includePackageLog is false.
  scope.packageLog = report.packageLog;
  reporter.SetUploadScope(scope);
  bool result = reporter.SendLogs(report.includePackageLog ? report.packageLog : std::wstring());
  Log(3, "[INFO] auto report error log, result=[%d].", result ? 1 : 0);
  return result;
}
