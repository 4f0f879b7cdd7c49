#pragma once
// A notification from a control to its window: "click", "selectchanged",
// "itemselect", "textchanged", "setfocus", "timer".
#include <string>

namespace toolkit {

class Control;

struct Notify {
  std::wstring type;
  Control* sender = nullptr;
  int timerId = 0;  // "timer" only
};

}  // namespace toolkit
