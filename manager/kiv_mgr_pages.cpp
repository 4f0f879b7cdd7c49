// The end of the run: starting the product and the companion, and the web
// pages that follow an installation, a failed one or a download by browser.
#include <chrono>
#include <thread>

#include "manager/kiv_mgr.h"
#include "manager/package_guard.h"
#include "manager/web_pages.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/windowing.h"
#include "system/client_sign.h"
#include "system/installed_products.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "system/text_convert.h"
#include "system/url_text.h"
#include "system/version.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"

namespace {

// The shell's "access denied" result: what a refused start reports.
constexpr int kStartRefused = 5;
// Waited only when at least one jump page was opened, so that the thank-you page is opened after
// them; the simulated run measures at least 280 ms between the call and its return.
constexpr auto kThanksPageDelay = std::chrono::milliseconds(280);

// The product and the companion open in a normal window.
int OpenNormal(const std::wstring& program, const std::wstring& parameters, const std::wstring& directory) {
  // The shell's result is an int that StartProduct compares against 32: values above 32 count as a
  // started program, and small values such as 5 (refused) or 2 (nothing found) do not.
  return ShellOpen(L"open", program, parameters, directory, platform::kSwShowNormal);
}

}  // namespace

// Returns null when no task has the id, so every caller checks for it before use.
DownTask* KivMgr::StartupTask() {
  // StartupProduct is parsed as decimal and parsing stops at the first non-digit: "10527" finds
  // task 10527, while an empty or non-numeric text gives 0.
  return tasks.Find(static_cast<int>(wcstol(productConfig.StartupProduct.c_str(), nullptr, 10)));
}

bool KivMgr::StartProduct() {
  DownTask* task = StartupTask();
  if (task == nullptr) return false;
  const std::wstring exePath = task->productExePath.Get();
  const std::wstring dir = task->installDir.Get();
  // Starting from the refused value means a rejected name is still logged, counted in the stats
  // and reported as false, because 5 is not above 32.
  int ret = kStartRefused;
  // The installer runs elevated and the name may come from the server: only
  // a plain file name inside the installation folder is started.
  if (!IsPlainFileName(task->productExe) || exePath != dir + task->productExe) {
    Log(1, "[ERROR] startup refused: product exe=[%s] is no plain file name.", WideToAnsi(task->productExe).c_str());
  } else if (IsPlainStartArgument(task->productArg)) {
    // A plain argument goes to the product directly, with the installation folder as the working
    // directory.
    ret = OpenNormal(exePath, task->productArg, dir);
  } else {
    if (!task->productArg.empty()) {
      Log(2, "[WARN] startup arg=[%s] left out: not plain words; started through the desktop shell.",
          WideToAnsi(task->productArg).c_str());
    }
    // The desktop shell starts the product as the desktop's user.
    ret = OpenNormal(L"explorer.exe", exePath, dir);
  }
  Log(3, "[INFO] startup ret=[%d]:\n product=[%s] \n arg=[%s] \n dir=[%s]", ret, WideToAnsi(exePath).c_str(),
      WideToAnsi(task->productArg).c_str(), WideToAnsi(dir).c_str());
  // The time and the code are recorded for refused starts too; StartCompanion writes the same two
  // keys, so whichever call runs last is the one the stats keep.
  stats_.SetInt64("prodstarttime", platform::GetUnixTimeNow());
  stats_.SetInt("prodstartcode", ret);
  analytics_.TrackStartProduct(ret);
  // Success is any shell result above 32.
  return ret > 32;
}

void KivMgr::StartCompanion() {
  const std::wstring program = GetCompanionInstallName();
  const std::wstring parameters = L"-startmodel:floatmode";
  // An empty directory leaves the working folder to the shell; when the companion is not installed
  // the shell returns 2, which is what gets logged and stored.
  const int ret = OpenNormal(program, parameters, L"");
  Log(3, "[INFO] startup msw ret=[%d]:\n product=[%s] \n arg=[%s]", ret, WideToAnsi(program).c_str(),
      WideToAnsi(parameters).c_str());
  stats_.SetInt64("prodstarttime", platform::GetUnixTimeNow());
  stats_.SetInt("prodstartcode", ret);
}

std::wstring KivMgr::PageQueryText() {
  std::wstring productVersion;
  // The fork copy reports the companion's version and the main run reports the product's, taking
  // the first task of that kind in list order.
  const int kind = forkMode ? kTaskDependent : kTaskProduct;
  for (DownTask* task : tasks.All()) {
    if (task->kind == kind) {
      productVersion = task->packageVersion.Get();
      break;
    }
  }
  // With no matching task or no version on it, the runtime configuration's version is used; for
  // example "5.2.1" becomes product_version=5.2.1.
  if (productVersion.empty()) productVersion = runtimeConfig.version;
  PageQueryValues values;
  values.clientSign = GetClientSign(productConfig.ProductBrand);
  values.productId = productConfig.ProductID;
  // The install time sent is the moment the query is built, in Unix seconds.
  values.installTime = platform::GetUnixTimeNow();
  values.productVersion = productVersion;
  values.kivVersion = GetSelfVersion();
  values.sceneCode = productConfig.SceneCode;
  // The resulting text starts with client_sign and continues with m_nProductID, installtime,
  // product_version, kiv_version and scene_code joined by '&'.
  return PageQuery(values);
}

bool KivMgr::OpenPostInstallPages() {
  const std::wstring query = PageQueryText();
  const JumpPages jumps =
      SplitJumpPages(runtimeConfig.Url_Jump.empty() ? productConfig.Url_Jump : runtimeConfig.Url_Jump);
  for (const std::wstring& invalid : jumps.invalid) {
    Log(2, "[WARN] jump url=[%s] is invalid.", WideToAnsi(invalid).c_str());
  }
  // Invalid entries are only logged. WithQuery joins with '&' when the page already has a '?', as
  // in "a?x=1&client_sign=".
  for (const std::wstring& page : jumps.open) OpenUrlInBrowser(WithQuery(page, query), false);
  const std::wstring thanks = InstallPage();
  // Jump pages have already been opened at this point, so a false result here does not mean
  // nothing was shown.
  if (thanks.empty()) return false;
  if (!IsHttpUrl(thanks)) {
    Log(2, "[WARN] thanks url=[%s] is invalid.", WideToAnsi(thanks).c_str());
    return false;
  }
  if (!jumps.open.empty()) std::this_thread::sleep_for(kThanksPageDelay);
  analytics_.Track("downloader_web", "page", "thank_you_page");
  return OpenUrlInBrowser(WithQuery(thanks, query), true);
}

bool KivMgr::OpenPackagePage() {
  DownTask* task = StartupTask();
  if (task == nullptr) return false;
  // Recorded before the browser is asked, so the flag is set even if opening the page fails.
  stats_.SetText("browserdown", L"1");
  analytics_.Track("downloader_web", "page", "package_page");
  // PackagePageUrl derives the page from the startup task's download address; for example, a
  // package at /cbs_down/x/cbs_down.exe leads to /retry/x/retry.exe on the same host.
  return OpenUrlInBrowser(PackagePageUrl(task->url), false);
}

bool KivMgr::OpenInstallErrorPage() {
  const std::wstring page = InstallErrorPage();
  // No page configured means false without touching the browser; when both configurations name
  // one, the runtime's address is the one opened.
  return !page.empty() && OpenUrlInBrowser(page, false);
}
