/*
 * Builds a window from a skin layout and routes its messages. Send offers each message to
 * HandleOwnMessage and passes the rest to Dispatch, which turns mouse messages into hot, pressed
 * and focus changes and activation, key messages into the focused control's calls, and close
 * requests into Close. Layout is lazy: Invalidate marks it dirty and asks the backend to repaint,
 * and Layout rearranges only when dirty, including before each hit test. Timers sit in a
 * TimerTable drained through FireDueTimers. ShowModal runs a nested loop until Close sets
 * modalDone_; a modeless Close destroys the window, then calls OnFinalMessage.
 */
#include "ui/toolkit/window.h"

#include "platform/system_info.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "ui/toolkit/arrange.h"
#include "ui/toolkit/backend.h"
#include "ui/toolkit/layout_reader.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/messages.h"
#include "ui/toolkit/text_metrics.h"

namespace toolkit {

Window::~Window() { Destroy(); }

std::unique_ptr<Control> Window::CreateControl(const std::wstring&) { return nullptr; }

bool Window::HandleOwnMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) { return false; }

bool Window::FilterKey(uint32_t) { return false; }

HitArea Window::HitTest(Point point) {
  // Only the band from y 0 up to the caption's bottom can be caption: with captionHeight_ 30, y 29
  // over no mouse control is caption and y 30 is client.
  if (point.y < 0 || point.y >= captionHeight_) return HitArea::kClient;
  return ControlAt(point, true) ? HitArea::kClient : HitArea::kCaption;
}

bool Window::Create(const SkinArchive& skin, platform::WindowHandle owner, const std::wstring& title) {
  // The layout is read and parsed before the platform window exists, so a bad skin leaves handle_
  // at 0 and nothing registered.
  std::optional<std::string> text = skin.Read(LayoutFile());
  toolkit::Layout layout;
  std::string error = "no such file in the skin";
  if (!text || !ReadLayout(
                   *text, [this](const std::wstring& kind) { return CreateControl(kind); }, &layout, &error)) {
    Log(1, "[ERROR] toolkit, layout %s: %s.", LayoutFile().c_str(), error.c_str());
    return false;
  }
  handle_ = platform::CreateTopLevelWindow(WindowClassName(), title, owner);
  if (handle_ == 0) {
    Log(1, "[ERROR] toolkit, window %s was not created.", WideToAnsi(WindowClassName()).c_str());
    return false;
  }
  owner_ = owner;
  skin_ = &skin;
  size_ = layout.size;
  captionHeight_ = layout.caption.bottom;
  transparentColor_ = layout.transparentColor;
  fonts_ = std::move(layout.fonts);
  for (const Font& font : fonts_) {
    // The font whose id equals layout.defaultFont wins, the last one on duplicate ids; a negative
    // defaultFont takes the first font, and no match leaves defaultFont_ default-constructed.
    if (font.id == layout.defaultFont || (layout.defaultFont < 0 && &font == &fonts_.front())) defaultFont_ = font;
  }
  root_ = std::move(layout.root);
  root_->SetWindow(this);
  platform::SetWindowRectOf(handle_, {0, 0, size_.width, size_.height});
  MessageLoop::Instance().Register(this);
  backend::Attach(*this);
  // layoutDirty_ starts true, so this first call arranges the controls before OnInit sees them.
  Layout();
  OnInit();
  return true;
}

Control* Window::FindControl(const std::wstring& name) const {
  return root_ && !name.empty() ? root_->Find(name) : nullptr;
}

namespace {

// A hidden control, or one not containing the point, hides its whole subtree; children are tried
// last to first so the one drawn on top wins, and the control itself answers only when no child
// hits.
Control* DeepestAt(Control& control, Point point, bool mouseOnly) {
  if (!control.IsVisible() || !control.Pos().Contains(point)) return nullptr;
  const auto& children = control.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* hit = DeepestAt(**it, point, mouseOnly)) return hit;
  }
  return !mouseOnly || control.AcceptsMouse() ? &control : nullptr;
}

}  // namespace

Control* Window::ControlAt(Point point, bool mouseOnly) {
  // Positions are brought up to date first, so a click after Resize or Invalidate is tested
  // against the new layout.
  Layout();
  return root_ ? DeepestAt(*root_, point, mouseOnly) : nullptr;
}

const Font& Window::FontOf(const Control& control) const {
  for (const Font& font : fonts_) {
    if (font.id == control.FontId()) return font;
  }
  return defaultFont_;
}

Size Window::MeasureText(const Control& control, const std::wstring& text, int wrapWidth) const {
  return toolkit::MeasureText(FontOf(control), text, wrapWidth);
}

void Window::SetFocus(Control* control) {
  // Setting the same control again raises no second "setfocus"; clearing the focus with nullptr
  // raises nothing.
  if (focused_ == control) return;
  focused_ = control;
  if (control) SendNotify({L"setfocus", control, 0});
}

void Window::Layout() {
  if (!layoutDirty_ || !root_) return;
  layoutDirty_ = false;
  Arrange(*root_, {0, 0, size_.width, size_.height});
}

void Window::Invalidate() {
  layoutDirty_ = true;
  backend::Repaint(*this);
}

void Window::Painted() {
  // wasOnScreen_ makes OnFirstOnScreen fire once per window object, and paints while hidden are
  // ignored.
  if (!visible_ || wasOnScreen_) return;
  wasOnScreen_ = true;
  OnFirstOnScreen();
}

void Window::SendNotify(const Notify& notify) { OnNotify(notify); }

platform::WindowRect Window::WindowRect() const {
  platform::WindowRect rect;
  platform::GetWindowRectOf(handle_, &rect);
  return rect;
}

void Window::Resize(int width, int height) {
  platform::WindowRect rect = WindowRect();
  size_ = {width, height};
  platform::SetWindowRectOf(handle_, {rect.left, rect.top, rect.left + width, rect.top + height});
  Invalidate();
}

void Window::Move(int x, int y) {
  // When the backend does not report moves itself, kWmMove is sent here, so the own-message hook
  // sees the move either way.
  if (platform::MoveWindowTo(handle_, x, y) && !backend::ReportsMoves()) Send(kWmMove, 0, PointParam(x, y));
}

void Window::Center() {
  platform::WindowRect area;
  if (owner_ == 0 || !platform::GetWindowRectOf(owner_, &area)) {
    platform::ScreenSize screen = platform::GetPrimaryScreenSize();
    area = {0, 0, screen.width, screen.height};
  }
  // An area from x 100 to 900 and a 400-wide window give x = 100 + (800 - 400) / 2 = 300.
  Move(area.left + (area.right - area.left - size_.width) / 2, area.top + (area.bottom - area.top - size_.height) / 2);
}

void Window::SetIcon(int resourceId) { backend::SetIcon(*this, resourceId); }

void Window::Show(bool show) {
  visible_ = show;
  platform::ShowWindowAs(handle_, show ? platform::kSwShow : platform::kSwHide);
  if (show) Invalidate();
}

bool Window::IsVisible() const { return visible_; }

bool Window::SetTimer(Control* control, int id, uint32_t intervalMs) {
  if (handle_ == 0) return false;
  timers_.Set(control, id, intervalMs, TimerTable::Clock::now());
  return true;
}

bool Window::KillTimer(Control* control, int id) { return timers_.Kill(control, id); }

void Window::FireDueTimers(TimerTable::Clock::time_point now) {
  for (const TimerTable::Timer& timer : timers_.TakeDue(now)) {
    // An earlier timer of the same round may have killed this one.
    if (timers_.IsSet(timer.control, timer.id)) FireTimer(timer.control, timer.id);
  }
}

bool Window::FireTimer(Control* control, int id) {
  if (!timers_.IsSet(control, id)) return false;
  if (control) {
    SendNotify({L"timer", control, id});
  } else {
    Send(kWmTimer, static_cast<uintptr_t>(id), 0);
  }
  return true;
}

bool Window::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return handle_ != 0 && platform::PostWindowMessage(handle_, message, wParam, lParam);
}

intptr_t Window::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  // Dispatch's default handling runs only when HandleOwnMessage returns false.
  if (HandleOwnMessage(message, wParam, lParam, &result)) return result;
  return Dispatch(message, wParam, lParam);
}

// What the toolkit does with a message the derived window left alone.
intptr_t Window::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmMouseMove:
      // A disabled window, such as the owner during a modal run, ignores mouse buttons and moves.
      if (enabled_) OnMouse(message, {ParamX(lParam), ParamY(lParam)});
      return 0;
    case kWmMouseLeave:
      SetHot(nullptr);
      return 0;
    case kWmKeyDown:
    case kWmKeyUp:
      OnKey(message == kWmKeyDown, static_cast<uint32_t>(wParam));
      return 0;
    case kWmChar:
      if (enabled_ && focused_ && focused_->IsShown()) focused_->OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case kWmNcHitTest: {
      platform::WindowRect rect = WindowRect();
      // lParam holds screen coordinates; they are made window-relative before HitTest, and
      // kHtCaption lets the system drag the window.
      return HitTest({ParamX(lParam) - rect.left, ParamY(lParam) - rect.top}) == HitArea::kCaption ? kHtCaption
                                                                                                   : kHtClient;
    }
    case kWmSysCommand:
      // The low four bits are masked off before comparing; the close is posted, so Close runs
      // later from the message loop rather than inside this handler.
      if ((wParam & 0xFFF0) == kScClose) Post(kWmClose);
      return 0;
    case kWmClose:
      Close(0);
      return 0;
    default:
      return 0;
  }
}

void Window::OnKey(bool down, uint32_t key) {
  // Shift and Ctrl are tracked on both down and up, even when the window is disabled or the key is
  // filtered.
  if (key == kVkShift) shiftHeld_ = down;
  if (key == kVkControl) ctrlHeld_ = down;
  if (!down || !enabled_ || FilterKey(key)) return;
  if (key == kVkEscape && modal_) {
    Close(0);
  } else if (focused_ && focused_->IsShown()) {
    focused_->OnKeyDown(key, shiftHeld_, ctrlHeld_);
  }
}

void Window::SetHot(Control* control) {
  if (control == hot_) return;
  hot_ = control;
  Invalidate();
}

void Window::OnMouse(uint32_t message, Point point) {
  Control* target = ControlAt(point, true);
  // A disabled control under the mouse counts as none: it becomes neither hot nor pressed.
  if (target && !target->IsEnabled()) target = nullptr;
  SetHot(target);
  if (message == kWmMouseMove) return;
  if (message == kWmLButtonDown) {
    pressed_ = target;
    SetFocus(pressed_);
    if (pressed_) pressed_->OnPress(point);
    Invalidate();
    return;
  }
  // The button is up: a control is activated only when the button comes up over the same enabled
  // control it went down on.
  Control* pressed = pressed_;
  pressed_ = nullptr;
  Invalidate();
  if (pressed && pressed == target && pressed->IsEnabled()) pressed->Activate();
}

int Window::ShowModal() {
  // The owner is disabled both in the toolkit (enabled_, checked by Dispatch and OnKey) and at the
  // backend.
  Window* owner = MessageLoop::Instance().Find(owner_);
  if (owner) owner->enabled_ = false;
  backend::EnableInput(owner_, false);
  modal_ = true;
  modalDone_ = false;
  Show(true);
  MessageLoop::Instance().RunUntil([this] { return modalDone_; });
  modal_ = false;
  // The owner first, so that the system activates it when this one hides.
  if (owner) owner->enabled_ = true;
  backend::EnableInput(owner_, true);
  Show(false);
  return modalResult_;
}

void Window::Close(int result) {
  // In a modal run Close only records the result; ShowModal then hides the window without
  // destroying it.
  if (modal_) {
    modalResult_ = result;
    modalDone_ = true;
    return;
  }
  Destroy();
  OnFinalMessage();
}

void Window::Destroy() {
  // A second call, such as the destructor's after Close, does nothing.
  if (handle_ == 0) return;
  MessageLoop::Instance().Unregister(this);
  platform::DestroyTopLevelWindow(handle_);
  handle_ = 0;
}

}  // namespace toolkit
