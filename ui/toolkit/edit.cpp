#include "ui/toolkit/edit.h"

#include "ui/toolkit/messages.h"
#include "ui/toolkit/window.h"

namespace toolkit {

void Edit::SetHintText(const std::wstring& hint) {
  hint_ = hint;
  Invalidate();
}

void Edit::SetText(const std::wstring& text) {
  Control::SetText(text);
  buffer_.Reset(text);
}

bool Edit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"readonly") readOnly_ = ParseBool(value);
  if (name == L"hinttext") hint_ = value;
  return Control::SetAttribute(name, value);
}

void Edit::TextEdited() {
  Control::SetText(buffer_.Text());
  Notify(L"textchanged");
}

void Edit::OnChar(wchar_t c) {
  if (readOnly_ || !IsEnabled()) return;
  if (c == L'\b') {
    if (buffer_.Backspace()) TextEdited();
  } else if (c >= 0x20) {
    buffer_.Insert(std::wstring(1, c));
    TextEdited();
  }
}

void Edit::OnKeyDown(uint32_t virtualKey, bool shift, bool ctrl) {
  if (!IsEnabled()) return;
  switch (virtualKey) {
    case kVkLeft:
      buffer_.Left(shift);
      break;
    case kVkRight:
      buffer_.Right(shift);
      break;
    case kVkHome:
      buffer_.MoveTo(0, shift);
      break;
    case kVkEnd:
      buffer_.MoveTo(buffer_.Text().size(), shift);
      break;
    case kVkDelete:
      if (!readOnly_ && buffer_.Delete()) TextEdited();
      break;
    case kVkA:
      if (ctrl) buffer_.SelectAll();
      break;
    default:
      return;
  }
  Invalidate();
}

int Edit::BoundaryX(size_t index) const {
  const Window* window = GetWindow();
  if (index == 0 || window == nullptr) return Pos().left;
  return Pos().left + window->MeasureText(*this, buffer_.Text().substr(0, index)).width;
}

// The boundaries' places grow with their index: the first at or right of
// the point, or the one before it, whichever is nearer.
void Edit::OnPress(Point point) {
  size_t low = 0, high = buffer_.Text().size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (BoundaryX(middle) < point.x) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low > 0 && point.x - BoundaryX(low - 1) < BoundaryX(low) - point.x) --low;
  buffer_.MoveTo(low, false);
  Invalidate();
}

}  // namespace toolkit
