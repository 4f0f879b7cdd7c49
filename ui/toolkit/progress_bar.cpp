#include "ui/toolkit/progress_bar.h"

#include <algorithm>
#include <cwchar>

namespace toolkit {

void ProgressBar::SetValue(int value) {
  value = std::clamp(value, 0, 100);
  if (value_ == value) return;
  value_ = value;
  Invalidate();
}

bool ProgressBar::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"value") SetValue(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
  return Control::SetAttribute(name, value);
}

}  // namespace toolkit
