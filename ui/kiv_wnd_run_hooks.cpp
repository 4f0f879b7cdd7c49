// The window's product and page operations: the manager's and the browser's.
#include "manager/kiv_mgr.h"
#include "system/process_launch.h"
#include "ui/kiv_wnd.h"
#include "ui/window_messages.h"

bool KivWnd::StartProduct() { return mgr_.StartProduct(); }
void KivWnd::OpenPostInstallPages() { mgr_.OpenPostInstallPages(); }
void KivWnd::OpenPackagePage() { mgr_.OpenPackagePage(); }
void KivWnd::OpenInstallErrorPage() { mgr_.OpenInstallErrorPage(); }
void KivWnd::OpenUrl(const std::wstring& url) { OpenUrlInBrowser(url, false); }
