// The Win32 combo list: a borderless popup below the combo, owned by the
// toolkit window, with the mouse captured while it is open. It runs its own
// short message loop, as a menu does, until an item is clicked or the list is
// dismissed; a program message that arrives meanwhile ends the list and is
// posted again, so the toolkit's message wait still gets it.
#include <windows.h>

#include <algorithm>

#include "platform/win/window_handle.h"
#include "ui/toolkit/backend.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/gdi_font.h"
#include "ui/toolkit/window.h"

namespace toolkit::backend {
namespace {

constexpr wchar_t kDropClass[] = L"kiv_combo_drop";

struct DropState {
  const ComboBox* combo;
  HFONT font;
  int hot = -1;
  int chosen = -1;
  bool done = false;
};

COLORREF ColorOf(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

void PaintList(HWND popup, const DropState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(popup, &paint);
  RECT client;
  GetClientRect(popup, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ previousFont = SelectObject(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  int top = 0;
  for (int index = 0; index < state.combo->Count() && top < client.bottom; ++index) {
    RECT item = {0, top, client.right, top + state.combo->ItemHeight(index)};
    const bool selected = index == state.combo->SelectedIndex();
    if (selected || index == state.hot) {
      HBRUSH brush =
          CreateSolidBrush(ColorOf(selected ? state.combo->SelectedItemColor() : state.combo->HotItemColor()));
      FillRect(dc, &item, brush);
      DeleteObject(brush);
    }
    RECT text = item;
    text.left += 6;
    const std::wstring label = state.combo->ItemText(index);
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    top = item.bottom;
  }
  SelectObject(dc, previousFont);
  EndPaint(popup, &paint);
}

LRESULT CALLBACK DropProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DropState*>(GetWindowLongPtrW(popup, GWLP_USERDATA));
  if (!state) return DefWindowProcW(popup, message, wParam, lParam);
  RECT client;
  GetClientRect(popup, &client);
  const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const bool inside = PtInRect(&client, point) != FALSE;
  switch (message) {
    case WM_PAINT:
      PaintList(popup, *state);
      return 0;
    case WM_MOUSEMOVE: {
      const int hot = inside ? state->combo->ItemAt(point.y) : -1;
      if (hot != state->hot) {
        state->hot = hot;
        InvalidateRect(popup, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!inside) state->done = true;  // a click elsewhere dismisses the list
      return 0;
    case WM_LBUTTONUP:
      if (inside) {
        state->chosen = state->combo->ItemAt(point.y);
        state->done = state->chosen >= 0;
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) state->done = true;
      if (wParam == VK_RETURN && state->hot >= 0) {
        state->chosen = state->hot;
        state->done = true;
      }
      return 0;
    case WM_CAPTURECHANGED:
      state->done = true;
      return 0;
    default:
      return DefWindowProcW(popup, message, wParam, lParam);
  }
}

void RegisterDropClass() {
  static const bool registered = [] {
    WNDCLASSEXW drop{};
    drop.cbSize = sizeof drop;
    drop.style = CS_DROPSHADOW;
    drop.lpfnWndProc = DropProc;
    drop.hInstance = GetModuleHandleW(nullptr);
    drop.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    drop.lpszClassName = kDropClass;
    return RegisterClassExW(&drop) != 0;
  }();
  (void)registered;
}

// The list's place on the screen: below the combo, as wide as the drop box
// (else the combo), as tall as its items up to the drop box's height.
RECT ListRect(const Window& window, const ComboBox& combo) {
  const platform::WindowRect frame = window.WindowRect();
  const Rect& pos = combo.Pos();
  int height = 0;
  for (int index = 0; index < combo.Count(); ++index) height += combo.ItemHeight(index);
  if (combo.DropBoxSize().height > 0) height = std::min(height, combo.DropBoxSize().height);
  const int width = combo.DropBoxSize().width > 0 ? combo.DropBoxSize().width : pos.right - pos.left;
  const int left = frame.left + pos.left, top = frame.top + pos.bottom;
  return {left, top, left + width, top + height + 2};
}

}  // namespace

int DropDown(Window& window, const ComboBox& combo) {
  RegisterDropClass();
  DropState state{&combo, CreateGdiFont(window.FontOf(combo))};
  const RECT area = ListRect(window, combo);
  HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kDropClass, L"", WS_POPUP | WS_BORDER, area.left,
                               area.top, area.right - area.left, area.bottom - area.top,
                               platform::win::HwndOf(window.Handle()), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!popup) {
    DeleteObject(state.font);
    return -1;
  }
  SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  ShowWindow(popup, SW_SHOWNA);
  SetCapture(popup);
  MSG msg;
  while (!state.done && GetCapture() == popup) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    if (msg.hwnd != popup && msg.message >= WM_USER) {
      PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);  // the program's own: handed back
      break;
    }
    // Keys go to the list while it is open.
    if (msg.message == WM_KEYDOWN) msg.hwnd = popup;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  SetWindowLongPtrW(popup, GWLP_USERDATA, 0);
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  DeleteObject(state.font);
  return state.chosen;
}

}  // namespace toolkit::backend
