// kiv-install: the installer's whole run without its window, on the simulated
// machine: the start-up's log and crash handler, the product and run
// configuration, the preparation, the downloads and installers with the
// run's retries, the product's start, then the run statistics, the analytics
// stop and the engine's shutdown. One line per step on stdout; exit code 0
// when the product was installed, 1 when the run failed, 2 when it could not
// start.
#include <cstdio>
#include <memory>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "platform/security.h"
#include "platform/semaphore.h"
#include "shell/crash_handler.h"
#include "shell/log_folder.h"
#include "shell/startup.h"
#include "system/log.h"
#include "system/simple_log.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "telemetry/analytics_setup.h"
#include "telemetry/run_stats.h"
#include "tools/kiv_install/install_run.h"
#include "tools/kiv_install/platform_redirect.h"

namespace {

constexpr int kRunFailed = 1;
constexpr int kNotStarted = 2;
constexpr int kCloseTypeFinished = 0;
constexpr int kCloseTypeFailedPage = 9;

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

void PrintTasks(InstallRun& run, KivMgr& mgr) {
  for (DownTask* task : mgr.tasks.All()) {
    run.Say("task          %d %s (%s%s): %s -> %s", task->id, Narrow(task->productName).c_str(), KindLabel(task->kind),
            task->forceInstall ? "" : ", optional", Narrow(task->url).c_str(), Narrow(task->saveFolder).c_str());
  }
}

// What the window's close does: the run statistics, then the analytics stop.
void CloseRun(InstallRun& run, KivMgr& mgr, const LangTable& langTable, int closeType) {
  mgr.StopDownTasks();
  TheRunStats().SetInt("closetype", closeType);
  TheRunStats().SetText("selectlang", langTable.CodeOfLanguage(mgr.runConfig.Get(&RunConfig::SelectLang)));
  const bool filled = mgr.FillStatistics();
  run.Say("statistics    %s", filled && SendRunStatistics() ? "report sent" : "report not sent");
  run.Say("analytics     %s", CAnalyticsEvents::Instance().RequestStop() ? "stopped, queue sent" : "stop timed out");
}

int Install(InstallRun& run, KivMgr& mgr, const PlatformRedirect& redirect) {
  if (!mgr.LoadLocalXml()) {
    run.Say("product       configuration not loaded");
    return kNotStarted;
  }
  if (redirect.ok) {
    mgr.productConfig.ServerHost = Utf8ToWide(redirect.serverHost);
    TheRunStats().SetPlatformBase(mgr.productConfig.ServerHost);
  }
  mgr.ReadRunConfig();
  run.Say("product       %s (id %s), run configuration %s%s", Narrow(mgr.productConfig.ProductName).c_str(),
          Narrow(mgr.productConfig.ProductID).c_str(), Narrow(mgr.runConfigPath).c_str(),
          mgr.resumeFlag ? " (resuming)" : "");
  LangTable langTable;
  if (!langTable.loadLangXML(mgr.productConfig.ProductBrand)) {
    run.Say("language      table not loaded");
    return kNotStarted;
  }
  const std::wstring chosen = mgr.runConfig.Get(&RunConfig::SelectLang);
  if (!chosen.empty()) langTable.SetCurrentLanguage(chosen);
  const std::wstring language = langTable.CurrentLanguage();
  const std::wstring langCode = langTable.CodeOfLanguage(language);
  mgr.SetSelectLang(language);
  run.Say("language      %s (%s)", Narrow(language).c_str(), Narrow(langCode).c_str());

  bool existed = false;
  std::unique_ptr<platform::NamedSemaphore> instance =
      platform::CreateNamedSemaphore(SingleInstanceName(mgr.productConfig.ProductName, false), 1, 1, &existed);
  if (existed) {
    run.Say("single        another installer of this product runs");
    return kNotStarted;
  }

  mgr.PrepareDown();
  InitAnalytics(CAnalyticsEvents::Instance(), CollectorUrls("UA_Kiv_Web"), "UA-Kiv-Web",
                {mgr.productConfig.SceneCode, mgr.productConfig.ProductID, mgr.runtimeConfig.version,
                 mgr.productConfig.Channel, mgr.productConfig.ProductBrand, langCode});
  run.Say("prepared      version %s, package %llu bytes, save folder %s", Narrow(mgr.runtimeConfig.version).c_str(),
          static_cast<unsigned long long>(mgr.packageSize.load()), Narrow(mgr.saveFolder).c_str());
  PrintTasks(run, mgr);
  if (mgr.tasks.All().empty()) {
    run.Say("failed        nothing to install");
    CloseRun(run, mgr, langTable, kCloseTypeFailedPage);
    return kRunFailed;
  }
  if (mgr.runConfig.Get(&RunConfig::InstallPath).empty()) {
    mgr.runConfig.Set(&RunConfig::InstallPath, mgr.defaultInstallBase);
  }
  if (mgr.HasForkDependents()) {
    // The companion goes with a fork copy of the installer, which this
    // program is not: it is declined, as an unticked box declines it.
    mgr.runConfig.Set(&RunConfig::AgreeExtInstall, L"");
    run.Say("companion     declined (installed by a fork copy of the installer only)");
  }
  run.Say("install base  %s", Narrow(mgr.runConfig.Get(&RunConfig::InstallPath)).c_str());
  // The installation starts here, as with the install button: from now on
  // the run is reported.
  TheRunStats().EnableReport();

  const bool installed = run.DownloadAndInstall(langCode);
  if (installed) {
    for (DownTask* task : mgr.tasks.All()) {
      run.Say("installed     %s into %s", Narrow(task->productName).c_str(), Narrow(task->installDir.Get()).c_str());
    }
    const bool started = mgr.StartProduct();
    run.Say("start         %s%s", Narrow(mgr.productConfig.ProductExe).c_str(), started ? "" : " failed");
  } else {
    run.Say("failed        after %d retries", run.RetryCount());
  }
  CloseRun(run, mgr, langTable, installed ? kCloseTypeFinished : kCloseTypeFailedPage);
  return installed ? 0 : kRunFailed;
}

}  // namespace

int main() {
  const PlatformRedirect redirect = RedirectToPlatformFromEnvironment();
  GetLogFolder(kLogFileName);
  Log(3, "[INFO] kiv-install start.");
  InstallCrashHandler(RunStatsCrashSteps());
  KivMgr& mgr = TheKivMgr();
  int code = kNotStarted;
  {
    InstallRun run(mgr, stdout);
    run.Say("log           %s", TheLogger() ? TheLogger()->CurrentFileName().c_str() : "(none)");
    if (redirect.active && !redirect.ok) {
      run.Say("platform      %s", redirect.error.c_str());
    } else if (redirect.ok) {
      run.Say("platform      %s", redirect.origin.c_str());
    }
    if (redirect.active && !redirect.ok) {
      code = kNotStarted;
    } else if (platform::CheckAdministratorsMembership() != platform::AdminMembership::kMember) {
      run.Say("admin         not an administrator");
    } else {
      code = Install(run, mgr, redirect);
    }
    mgr.ShutdownEngine();
    run.Say("end           exit code %d", code);
  }
  Log(3, "[INFO] kiv-install exit, code=[%d].", code);
  return code;
}
