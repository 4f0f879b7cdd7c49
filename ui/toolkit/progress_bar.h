#pragma once
// A progress bar from 0 to 100.
#include "ui/toolkit/control.h"

namespace toolkit {

class ProgressBar : public Control {
 public:
  using Control::Control;
  int Value() const { return value_; }
  // Kept within 0..100.
  void SetValue(int value);
  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  int value_ = 0;
};

}  // namespace toolkit
