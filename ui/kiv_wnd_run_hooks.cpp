// The window's operations that the run flow, the prompts and the manager
// carry out: what exists is called, what is still to come logs or does the
// least (see the header's hooks).
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "telemetry/run_stats.h"
#include "ui/kiv_wnd.h"
#include "ui/window_messages.h"

void KivWnd::StartInstall() {
  stats_.EnableReport();
  stats_.SetText("isjoinexp", L"1");
  mgr_.runConfig.Set(&RunConfig::JoinExp, std::wstring(L"1"));
  Post(WM_DOWNLOAD_START);
}
bool KivWnd::ConfirmCloseBefore() { return true; }
void KivWnd::OnApplyFinished() {}
bool KivWnd::CheckAdminPath(const std::wstring&) { return true; }
bool KivWnd::StartProduct() { return mgr_.StartProduct(); }
void KivWnd::OpenPostInstallPages() { mgr_.OpenPostInstallPages(); }
void KivWnd::OpenPackagePage() { mgr_.OpenPackagePage(); }
void KivWnd::OpenInstallErrorPage() { mgr_.OpenInstallErrorPage(); }
// Until the prompts land: the checks pass and the prompts show.
bool KivWnd::CheckInstallPath() { return true; }
void KivWnd::ShowDiskFullPrompt(DownTask&) { ShowPrompt(Prompt::kDiskFullWhileDownloading); }
void KivWnd::ShowNotSupportX86Prompt() { ShowPrompt(Prompt::kNotSupportX86); }
void KivWnd::OpenUrl(const std::wstring& url) { OpenUrlInBrowser(url, false); }
