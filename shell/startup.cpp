// The process entry: command line, log, administrator check, product and
// run configuration, language table, single instance, the main window and
// its message loop, then the shutdown.
#include "shell/startup.h"

#include <cerrno>
#include <cwchar>
#include <memory>

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "platform/com.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/security.h"
#include "platform/semaphore.h"
#include "platform/windowing.h"
#include "shell/command_line_table.h"
#include "shell/crash_handler.h"
#include "shell/log_folder.h"
#include "system/log.h"
#include "system/simple_log.h"
#include "system/text_convert.h"
#include "system/window_placement.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/skin_archive.h"
#include "ui/window_messages.h"

namespace {

constexpr const wchar_t* kMainWindowClass = L"KIV";
constexpr const char* kNotAdmin = "You must be logged in as administrator when installing this program.";

void ShowError(bool forkMode, const std::wstring& text) {
  if (!forkMode) platform::ShowMessageBox(0, text, L"Error", platform::kMbOk | platform::kMbIconError);
}

void TakeForkValues(const CommandLineTable& args, KivMgr& mgr) {
  mgr.SetSelectLang(ValueOf(args, L"HostLang"));
  mgr.hostVersion = ValueOf(args, L"HostVersion");
  std::wstring hwnd = ValueOf(args, L"HostHwnd");
  if (hwnd.empty()) return;
  int32_t handle = 0;
  if (!ParseHostHwnd(hwnd, &handle)) {
    Log(2, "[WARN] host hwnd=[%s] is not a window handle, ignored.", WideToAnsi(hwnd).c_str());
    return;
  }
  Log(3, "[INFO] set host hwnd=[%x].", static_cast<unsigned>(handle));
  mgr.hostHwnd = handle;
}

// Steps 12 to 18: the skin, the main window, the message loop. False when
// the window could not be made.
bool RunMainWindow(KivMgr& mgr, LangTable& langTable) {
  toolkit::SkinArchive skin;
  if (!skin.OpenResource()) Log(2, "[WARN] skin resource not loaded.");
  auto window = std::make_unique<KivWnd>(mgr, langTable, TheRunStats(), CAnalyticsEvents::Instance());
  if (!window->Create(skin, 0, mgr.productConfig.ProductName)) {
    Log(1, "[ERROR] create KivWnd failed!");
    return false;
  }
  Log(3, "[INFO] KivWnd handle=[%x]", window->Handle());
  mgr.mainWindow = window->Handle();
  window->SetIcon(kIconResource);
  CenterWindowOnScreen(window->Handle());
  window->Show(!mgr.forkMode);
  Log(3, "[INFO] MessageLoop");
  toolkit::MessageLoop::Instance().Run();
  Log(3, "[INFO] MessageLoop end");
  // The window's threads end with it, before the engine shuts down.
  window.reset();
  return true;
}

}  // namespace

CrashStatistics RunStatsCrashSteps() {
  CrashStatistics steps;
  steps.storeCrash = [](const CrashInfo& crash) { TheRunStats().TrySetCrashInfo(crash); };
  steps.setCloseType = [](int closeType) { TheRunStats().TrySetInt("closetype", closeType); };
  steps.fillStatistics = [] { TheKivMgr().FillStatistics(); };
  steps.sendReport = [] { TrySendRunStatistics(); };
  return steps;
}

std::wstring SingleInstanceName(const std::wstring& productName, bool forkMode) {
  return productName + L"_kiv" + (forkMode ? L"_fork" : L"");
}

bool ParseHostHwnd(const std::wstring& text, int32_t* handle) {
  if (text.empty() || text.size() > 11) return false;
  size_t digits = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  if (digits == text.size()) return false;
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
  }
  long long value = wcstoll(text.c_str(), nullptr, 10);
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *handle = static_cast<int32_t>(value);
  return true;
}

void ActivateExistingWindow(const std::wstring& title) {
  platform::WindowHandle window = platform::FindTopLevelWindow(kMainWindowClass, title);
  if (!window) return;
  platform::ShowWindowAs(window, platform::IsWindowMinimized(window) ? platform::kSwRestore : platform::kSwShow);
  platform::SetForegroundWindowTo(platform::GetLastActivePopupOf(window));
}

int KivMain(const std::string& ansiCommandLine) {
  CommandLineTable args = ParseCommandLine(ansiCommandLine);
  const bool forkMode = ValueOf(args, L"OnlyForkInstallDependent") == L"1";
  GetLogFolder(forkMode ? kForkLogFileName : kLogFileName);
  Log(3, "[INFO] start, fork=[%d].", forkMode ? 1 : 0);
  InstallCrashHandler(RunStatsCrashSteps());

  if (platform::CheckAdministratorsMembership() != platform::AdminMembership::kMember) {
    Log(1, "[ERROR] %s", kNotAdmin);
    ShowError(forkMode, Utf8ToWide(kNotAdmin));
    return kStartFailed;
  }
  KivMgr& mgr = TheKivMgr();
  mgr.forkMode = forkMode;
  if (!mgr.LoadLocalXml()) {
    Log(1, "[ERROR] LoadLocalXml failed!");
    ShowError(forkMode, L"Load product xml error.");
    return kStartFailed;
  }
  mgr.ReadRunConfig();
  if (forkMode) TakeForkValues(args, mgr);
  // The entry keeps the texts for the whole run; the window will borrow them.
  auto langTable = std::make_unique<LangTable>();
  if (!langTable->loadLangXML(mgr.productConfig.ProductBrand)) {
    Log(1, "[ERROR] loadLangXML failed!");
    ShowError(forkMode, L"Load lang xml error.");
    return kStartFailed;
  }

  const std::wstring semaphoreName = SingleInstanceName(mgr.productConfig.ProductName, forkMode);
  bool existed = false;
  std::unique_ptr<platform::NamedSemaphore> instance = platform::CreateNamedSemaphore(semaphoreName, 1, 1, &existed);
  if (existed) {
    Log(2, "[WARN] Already exist PreInstance.");
    if (!forkMode) ActivateExistingWindow(mgr.productConfig.ProductName);
    return kStartFailed;
  }
  uint32_t comError = 0;
  if (!platform::InitializeComApartment(&comError)) {
    Log(1, "[ERROR] CoInitialize failed! err=[%d]", static_cast<int>(comError));
    return kStartFailed;
  }
  const bool ran = RunMainWindow(mgr, *langTable);
  platform::UninitializeCom();
  instance.reset();
  mgr.ShutdownEngine();
  if (!ran) return kStartFailed;
  Log(3, "[INFO] exit!");
  return 0;
}
