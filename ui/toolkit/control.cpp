#include "ui/toolkit/control.h"

#include <cwchar>

#include "system/log.h"
#include "system/text_convert.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

bool ParseInt(const std::wstring& text, int* value) {
  wchar_t* end = nullptr;
  long parsed = std::wcstol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != L'\0' || parsed < -100000 || parsed > 100000) return false;
  *value = static_cast<int>(parsed);
  return true;
}

}  // namespace

void Control::SetText(const std::wstring& text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

void Control::SetSelected(bool selected, bool notify) {
  if (selected_ == selected) return;
  selected_ = selected;
  Invalidate();
  if (notify) Notify(L"selectchanged");
}

bool Control::IsShown() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::SetFixedXY(Point xy) {
  fixedXY_ = xy;
  Invalidate();
}

void Control::SetFixedWidth(int width) {
  fixedSize_.width = width;
  Invalidate();
}

void Control::SetFixedHeight(int height) {
  fixedSize_.height = height;
  Invalidate();
}

bool Control::SetAttribute(const std::wstring& name, const std::wstring& value) {
  bool ok = true;
  int number = 0;
  Rect rect;
  if (name == L"name") {
    name_ = value;
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (name == L"selected") {
    SetSelected(ParseBool(value), false);
  } else if (name == L"float") {
    float_ = ParseBool(value);
  } else if (name == L"pos") {
    // Left and top place a floating control; the extent is its fixed size.
    if ((ok = ParseRect(value, &rect))) {
      fixedXY_ = {rect.left, rect.top};
      fixedSize_ = {rect.Width(), rect.Height()};
    }
  } else if (name == L"width" || name == L"height") {
    if ((ok = ParseInt(value, &number) && number >= 0))
      (name == L"width" ? fixedSize_.width : fixedSize_.height) = number;
  } else if (name == L"font") {
    if ((ok = ParseInt(value, &number))) fontId_ = number;
  } else if (name == L"textcolor") {
    ok = ParseColor(value, &textColor_);
  } else if (name == L"align") {
    ok = value == L"left" || value == L"center" || value == L"right";
    if (ok) align_ = value == L"center" ? Align::kCenter : value == L"right" ? Align::kRight : Align::kLeft;
  } else if (name == L"wordbreak") {
    wordBreak_ = ParseBool(value);
  } else if (name == L"bkimage") {
    ok = ParseImageAttribute(value, &bkImage_);
  } else if (name == L"tooltip") {
    toolTip_ = value;
  }
  if (!ok) {
    Log(2, "[WARN] toolkit, control %s: bad %s=\"%s\".", WideToAnsi(name_).c_str(), WideToAnsi(name).c_str(),
        WideToAnsi(value).c_str());
    return false;
  }
  attributes_[name] = value;
  Invalidate();
  return true;
}

std::wstring Control::Attribute(const std::wstring& name) const {
  auto it = attributes_.find(name);
  return it == attributes_.end() ? L"" : it->second;
}

Control* Control::Add(std::unique_ptr<Control> child) {
  child->parent_ = this;
  child->SetWindow(window_);
  children_.push_back(std::move(child));
  Invalidate();
  return children_.back().get();
}

Control* Control::Find(const std::wstring& name) {
  if (name_ == name) return this;
  for (const auto& child : children_) {
    if (Control* found = child->Find(name)) return found;
  }
  return nullptr;
}

void Control::SetWindow(Window* window) {
  window_ = window;
  for (const auto& child : children_) child->SetWindow(window);
}

void Control::Notify(const std::wstring& type) {
  if (window_) window_->SendNotify({type, this, 0});
}

void Control::Invalidate() {
  if (window_) window_->Invalidate();
}

}  // namespace toolkit
