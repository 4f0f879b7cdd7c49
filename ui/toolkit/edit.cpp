#include "ui/toolkit/edit.h"

namespace toolkit {

void Edit::SetHintText(const std::wstring& hint) {
  hint_ = hint;
  Invalidate();
}

bool Edit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"readonly") readOnly_ = ParseBool(value);
  if (name == L"hinttext") hint_ = value;
  return Control::SetAttribute(name, value);
}

void Edit::OnChar(wchar_t c) {
  if (readOnly_ || !IsEnabled()) return;
  std::wstring text = Text();
  if (c == L'\b') {
    if (text.empty()) return;
    text.pop_back();
  } else if (c < 0x20) {
    return;
  } else {
    text += c;
  }
  SetText(text);
  Notify(L"textchanged");
}

}  // namespace toolkit
