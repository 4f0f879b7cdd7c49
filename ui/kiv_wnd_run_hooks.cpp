// The window's operations that the run flow and the manager carry out:
// what exists is called, what is still to come logs or does the least (see
// the header's hooks).
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "ui/kiv_wnd.h"
#include "ui/window_messages.h"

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
