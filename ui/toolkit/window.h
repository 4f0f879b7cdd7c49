#pragma once
// The toolkit's window base. A window is built from a layout file of the
// skin, registered as a top-level window of the platform (so other
// processes can find it and post to it), and driven by the message loop:
// mouse and key messages reach its controls, control timers and
// notifications reach the derived window, and every message passes the
// derived window's own-message hook first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windowing.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/notify.h"
#include "ui/toolkit/skin_archive.h"
#include "ui/toolkit/timer_table.h"

namespace toolkit {

enum class HitArea { kClient, kCaption };

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Builds the window from LayoutFile() of `skin`, hidden, at (0, 0) in
  // the layout's size, then calls OnInit. False (logged) when the layout is
  // missing or malformed or the platform refuses the window.
  bool Create(const SkinArchive& skin, platform::WindowHandle owner, const std::wstring& title);
  platform::WindowHandle Handle() const { return handle_; }
  platform::WindowHandle Owner() const { return owner_; }
  const SkinArchive* Skin() const { return skin_; }

  // --- What a derived window gives.
  virtual std::string LayoutFile() const = 0;
  virtual std::wstring WindowClassName() const = 0;
  // The control for a layout tag the toolkit does not know (or one it
  // wants to replace); nullptr for the built-in kind.
  virtual std::unique_ptr<Control> CreateControl(const std::wstring& kind);
  virtual void OnInit() {}
  virtual void OnNotify(const Notify&) {}
  // Sees every message first; true when it handled it (with `result`).
  virtual bool HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  // The bytes of a WM_COPYDATA another process sent; they are its data,
  // unchecked.
  virtual void OnCopyData(const std::string& /*bytes*/) {}
  // A key-down before the focused control gets it; true swallows it.
  virtual bool FilterKey(uint32_t virtualKey);
  // "Caption" lets the window be dragged there. By default the caption band
  // of the layout, except over a control that takes the mouse.
  virtual HitArea HitTest(Point point);
  // After the window is destroyed; the last call the window gets. A window
  // that deletes itself here is to be closed by a posted WM_CLOSE, not from
  // inside its own handlers, which would return into a deleted window.
  virtual void OnFinalMessage() {}
  // Once, when the window is on the screen for the first time: when the
  // Win32 backend has painted it shown, or the headless one was asked to
  // show it (its control tree is the screen).
  virtual void OnFirstOnScreen() {}

  // --- Controls.
  Control* Root() const { return root_.get(); }
  Control* FindControl(const std::wstring& name) const;
  // The deepest shown control under the point, the last drawn winning;
  // with `mouseOnly`, only controls that take the mouse.
  Control* ControlAt(Point point, bool mouseOnly = false);
  const Font& FontOf(const Control& control) const;
  // The size of `text` in the control's font (see text_metrics.h).
  Size MeasureText(const Control& control, const std::wstring& text, int wrapWidth = 0) const;
  Control* Focused() const { return focused_; }
  // The enabled control under the mouse, and the one the button went down
  // on (until it comes up): what a painter shows as hot and pushed.
  Control* Hot() const { return hot_; }
  Control* Pressed() const { return pressed_; }
  // Raises "setfocus" on the control that gains the focus.
  void SetFocus(Control* control);
  // Places every control again; done before input and when asked.
  void Layout();
  void Invalidate();
  // The backend has brought the window's look to the screen (see
  // OnFirstOnScreen); a hidden window's paint does not count.
  void Painted();
  // Delivers a notification to OnNotify (controls call it).
  void SendNotify(const Notify& notify);

  // --- Geometry and state, in screen pixels.
  platform::WindowRect WindowRect() const;
  Size ClientSize() const { return size_; }
  // The layout's see-through colour (ARGB), when it has one.
  std::optional<uint32_t> TransparentColor() const { return transparentColor_; }
  void Resize(int width, int height);
  void Move(int x, int y);
  // Centred on the owner when it has one, else on the primary screen.
  void Center();
  void Show(bool show = true);
  bool IsVisible() const;
  // The window's large and small icon from the executable's icon resource.
  void SetIcon(int resourceId);

  // --- Timers: on a control ("timer" notification) or on the window itself
  // (control nullptr: a WM_TIMER message with the id as wParam).
  bool SetTimer(Control* control, int id, uint32_t intervalMs);
  bool KillTimer(Control* control, int id);
  bool IsTimerSet(Control* control, int id) const { return timers_.IsSet(control, id); }
  // Fires the timers that are due (the message loop calls it).
  void FireDueTimers(TimerTable::Clock::time_point now);
  // Fires one timer now, as if it were due; false when it is not set.
  bool FireTimer(Control* control, int id);
  std::optional<TimerTable::Clock::time_point> NextTimerDue() const { return timers_.NextDue(); }

  // --- Messages.
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Handled at once, on the calling (UI) thread.
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Shows the window and runs the message loop until Close; the owner
  // takes no input meanwhile. The result is Close's.
  int ShowModal();
  // Ends a modal run with `result`, or destroys a modeless window.
  void Close(int result = 0);
  bool IsModal() const { return modal_; }

 private:
  intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void OnMouse(uint32_t message, Point point);
  // A key going down or up: Escape ends a modal run; other keys go to the
  // focused control, unless the key filter takes them.
  void OnKey(bool down, uint32_t key);
  void SetHot(Control* control);
  void Destroy();

  platform::WindowHandle handle_ = 0, owner_ = 0;
  const SkinArchive* skin_ = nullptr;
  Size size_;
  int captionHeight_ = 0;
  std::optional<uint32_t> transparentColor_;
  std::vector<Font> fonts_;
  Font defaultFont_;
  std::unique_ptr<Control> root_;
  TimerTable timers_;
  Control* focused_ = nullptr;
  // Shift and Ctrl as the key messages say (down and up), for the focused
  // control's keys.
  bool shiftHeld_ = false, ctrlHeld_ = false;
  Control* pressed_ = nullptr;
  Control* hot_ = nullptr;
  bool layoutDirty_ = true, visible_ = false, enabled_ = true, wasOnScreen_ = false;
  bool modal_ = false, modalDone_ = false;
  int modalResult_ = 0;
};

}  // namespace toolkit
