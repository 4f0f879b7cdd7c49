// The failed page's support report: the user's contact and remark with the
// run's error codes, sent as a support ticket with the logs.
#include <chrono>

#include "manager/kiv_mgr.h"
#include "service/support_reporter.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/kiv_wnd_controls.h"
#include "ui/toolkit/edit.h"

namespace {

// A send that took longer than this is not confirmed to the user: the
// window has long been gone from the screen.
constexpr std::chrono::seconds kConfirmWithin{10};

}  // namespace

void KivWnd::SendReport() {
  Log(3, "[INFO] on send report");
  ClickEvent("send_error_report");
  mgr_.FillStatistics();
  const std::wstring contact = c_->contact ? c_->contact->Text() : L"";
  const std::wstring remark = c_->remark ? c_->remark->Text() : L"";
  std::string version = stats_.Get("prodcutver");
  if (version.empty()) version = stats_.Get("xmlprodcutver");
  const std::wstring body = L"download error_code=[ " + Utf8ToWide(stats_.Get("downcode")) +
                            L" ];install  error_code=[ " + Utf8ToWide(stats_.Get("installcode")) + L" ].\r\n\r\n" +
                            remark + L"\r\n\r\n";
  Show(false);
  const auto started = std::chrono::steady_clock::now();
  CSupportReporter reporter;
  if (const std::string productId = stats_.Get("product_id"); !productId.empty()) reporter.SetProductId(productId);
  if (!version.empty()) reporter.SetProductVersion(version);
  // The package's own log only when an installer failed; only the files
  // the run itself named may go.
  const std::string installCode = stats_.Get("installcode");
  const bool withPackageLog = !installCode.empty() && installCode != "0";
  LogUploadScope scope = DefaultLogUploadScope();
  scope.packageLog = stats_.PackageLogPath();
  reporter.SetUploadScope(scope);
  if (reporter.SetContact(L"KIV Install Failed", body, contact) &&
      reporter.SendLogs(withPackageLog ? scope.packageLog : std::wstring())) {
    Track("sent_log_pop");
    if (std::chrono::steady_clock::now() - started > kConfirmWithin) {
      Log(2, "[WARN] report error log, takes more than 10 seconds.");
    } else {
      ShowPrompt(Prompt::kReportSent);
    }
  } else {
    Log(1, "[ERROR] report error log failed!");
  }
  ExitWith(10);
}
