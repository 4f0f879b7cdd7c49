#pragma once
// A check box (or option): a click toggles the ticked ("selected") state,
// raising "selectchanged", then raises "click".
#include "ui/toolkit/button.h"

namespace toolkit {

class CheckBox : public Button {
 public:
  using Button::Button;
  void Activate() override {
    SetSelected(!IsSelected());
    Button::Activate();
  }
};

}  // namespace toolkit
