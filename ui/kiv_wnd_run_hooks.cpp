// The window's operations that the run flow, the prompts and the manager
// carry out: what exists is called, what is still to come logs or does the
// least (see the header's hooks).
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "ui/kiv_wnd.h"
#include "ui/window_messages.h"

void KivWnd::StartPrepareThread() { Log(3, "[INFO] prepare thread: not wired in this build."); }
void KivWnd::StartDownloadThread() { Log(3, "[INFO] download thread: not wired in this build."); }
void KivWnd::OnInstallFinished() { Log(3, "[INFO] install finished: not wired in this build."); }
void KivWnd::StartInstall() { Post(WM_DOWNLOAD_START); }
bool KivWnd::ConfirmCloseBefore() { return true; }
void KivWnd::CloseKIV() {}
void KivWnd::TrayExit() {
  trayExitRequested_ = true;
  ExitWith(1);
}
void KivWnd::OnApplyFinished() {}
void KivWnd::ShowBanner() {}
void KivWnd::WaitPrepareThread(int) {}
bool KivWnd::CheckAdminPath(const std::wstring&) { return true; }
bool KivWnd::StartProduct() { return mgr_.StartProduct(); }
void KivWnd::OpenPostInstallPages() { mgr_.OpenPostInstallPages(); }
void KivWnd::OpenPackagePage() { mgr_.OpenPackagePage(); }
void KivWnd::OpenInstallErrorPage() { mgr_.OpenInstallErrorPage(); }
void KivWnd::SendReport() {
  Log(3, "[INFO] on send report");
  ClickEvent("send_error_report");
  ExitWith(10);
}
void KivWnd::OpenUrl(const std::wstring& url) { OpenUrlInBrowser(url, false); }
