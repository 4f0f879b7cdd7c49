#pragma once
// The dialogs are dragged by their background layout "lay_main".
#include "ui/toolkit/window.h"

inline toolkit::HitArea DialogHitTest(toolkit::Window& window, toolkit::Point point) {
  toolkit::Control* control = window.ControlAt(point);
  return control && control->Name() == L"lay_main" ? toolkit::HitArea::kCaption : toolkit::HitArea::kClient;
}
