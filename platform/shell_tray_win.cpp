// The notification-area icon through Shell_NotifyIconW (the record without
// the balloon-icon handle, which every supported Windows accepts), its menu
// through TrackPopupMenu, and the taskbar progress through ITaskbarList3,
// created for each use on the calling (COM-initialised) thread.
#include "platform/shell_tray.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>

#include "platform/win/window_handle.h"

namespace platform {
namespace {

using win::HwndOf;

template <size_t N>
void CopyCut(wchar_t (&to)[N], const std::wstring& text) {
  size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, to);
  to[n] = L'\0';
}

NOTIFYICONDATAW IconRecord(const TrayIconData& icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = HwndOf(icon.owner);
  data.uID = icon.id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = icon.callbackMessage;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.iconResource));
  CopyCut(data.szTip, icon.tip);
  return data;
}

}  // namespace

bool AddTrayIcon(const TrayIconData& icon) {
  NOTIFYICONDATAW data = IconRecord(icon);
  if (!icon.balloonText.empty()) {
    data.uFlags |= NIF_INFO;
    CopyCut(data.szInfo, icon.balloonText);
    CopyCut(data.szInfoTitle, icon.balloonTitle);
    data.uTimeout = icon.balloonTimeoutMs;
    data.dwInfoFlags = NIIF_NOSOUND;
  }
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

bool ModifyTrayIcon(const TrayIconData& icon) {
  NOTIFYICONDATAW data = IconRecord(icon);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool DeleteTrayIcon(WindowHandle owner, uint32_t id) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = HwndOf(owner);
  data.uID = id;
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

void ShowTrayMenu(WindowHandle owner, const std::wstring& itemText, uint32_t commandId) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, commandId, itemText.c_str());
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(HwndOf(owner));
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, HwndOf(owner), nullptr);
  DestroyMenu(menu);
}

bool SetTaskbarProgress(WindowHandle window, TaskbarState state, int value) {
  ITaskbarList3* taskbar = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&taskbar)))) {
    return false;
  }
  HWND hwnd = HwndOf(window);
  bool done = SUCCEEDED(taskbar->HrInit()) &&
              SUCCEEDED(taskbar->SetProgressState(hwnd, state == TaskbarState::kError ? TBPF_ERROR : TBPF_NORMAL)) &&
              SUCCEEDED(taskbar->SetProgressValue(hwnd, static_cast<ULONGLONG>(std::clamp(value, 0, 100)), 100));
  taskbar->Release();
  return done;
}

}  // namespace platform
