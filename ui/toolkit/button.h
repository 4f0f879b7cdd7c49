#pragma once
// A push button (also a link-style text button): a click raises "click".
#include "ui/toolkit/control.h"

namespace toolkit {

class Button : public Control {
 public:
  using Control::Control;
  bool AcceptsMouse() const override { return true; }
  void Activate() override { Notify(L"click"); }
};

}  // namespace toolkit
