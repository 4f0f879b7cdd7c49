// The Win32 backend: the platform's window gets a window procedure in front
// of its own that paints the control tree and hands input, hit-testing and
// closing to the toolkit window; the program's own messages still come
// through the platform's message wait.
#include <windows.h>

#include <optional>

#include "platform/win/window_handle.h"
#include "ui/toolkit/backend.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/window.h"
#include "ui/toolkit/window_painter.h"

namespace toolkit::backend {
namespace {

constexpr wchar_t kPreviousProc[] = L"kiv_toolkit_previous_proc";

// Messages the toolkit window decides; the rest keep the platform's handling.
bool ForTheToolkit(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_NCHITTEST:
    case WM_NCLBUTTONDBLCLK:
    case WM_MOVE:
    case WM_CLOSE:
      return true;
    case WM_SYSCOMMAND:
      return (wParam & 0xFFF0) == SC_CLOSE;
    default:
      return false;
  }
}

LRESULT CALLBACK ToolkitProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProc));
  Window* window = MessageLoop::Instance().Find(platform::win::WindowHandleOf(hwnd));
  if (window && message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    PaintWindow(*window, dc);
    EndPaint(hwnd, &paint);
    window->Painted();
    return 0;
  }
  if (window && message == WM_ERASEBKGND) return 1;  // the painter covers everything
  if (window && message == WM_MOUSEMOVE) {
    // Asks for WM_MOUSELEAVE, so the hot control cools when the mouse goes.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
  }
  if (window && ForTheToolkit(message, wParam)) return window->Send(message, wParam, lParam);
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kPreviousProc);
  return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam)
                  : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void Attach(Window& window) {
  HWND hwnd = platform::win::HwndOf(window.Handle());
  LONG_PTR previous = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  SetPropW(hwnd, kPreviousProc, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolkitProc));
  // A see-through colour makes a layered window keyed on it: what lies
  // below shows wherever the window paints that colour.
  if (const std::optional<uint32_t> key = window.TransparentColor()) {
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, RGB((*key >> 16) & 0xFF, (*key >> 8) & 0xFF, *key & 0xFF), 0, LWA_COLORKEY);
  }
}

bool WaitMessage(platform::WindowMessage* message, uint32_t timeoutMs) {
  return platform::ReceiveWindowMessage(message, timeoutMs);
}

bool ReportsMoves() { return true; }

void EnableInput(platform::WindowHandle window, bool enabled) {
  if (window != 0) EnableWindow(platform::win::HwndOf(window), enabled ? TRUE : FALSE);
}

namespace {

int RoundUpTo16(int size) { return (size + 15) / 16 * 16; }

}  // namespace

void SetIcon(Window& window, int resourceId) {
  HWND hwnd = platform::win::HwndOf(window.Handle());
  const struct {
    WPARAM which;
    int metricX, metricY;
  } kinds[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
  for (const auto& kind : kinds) {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                             RoundUpTo16(GetSystemMetrics(kind.metricX)), RoundUpTo16(GetSystemMetrics(kind.metricY)),
                             LR_DEFAULTCOLOR);
    if (icon) SendMessageW(hwnd, WM_SETICON, kind.which, reinterpret_cast<LPARAM>(icon));
  }
}

void Repaint(Window& window) {
  if (window.Handle() != 0) InvalidateRect(platform::win::HwndOf(window.Handle()), nullptr, FALSE);
}

}  // namespace toolkit::backend
