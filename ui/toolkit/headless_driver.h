#pragma once
// A simulated user of a toolkit window, for tests and the demo: input goes
// in as window messages through the message loop (a click is a press and a
// release at the control's centre, so whatever lies on top there gets it),
// and what the window shows comes out as the visible controls.
#include <string>
#include <vector>

#include "ui/toolkit/window.h"

namespace toolkit {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(Window& window) : window_(window) {}

  // False when no shown control has that name.
  bool Click(const std::wstring& name);
  // Clicks the control, then types each character.
  bool TypeText(const std::wstring& name, const std::wstring& text);
  // A key pressed (and released) with Shift and Ctrl held as asked.
  void PressKey(uint32_t virtualKey, bool shift = false, bool ctrl = false);
  // The mouse pressed and released at a point of the window.
  void ClickAt(int x, int y);
  // Chooses a combo item as the user would (raising "itemselect").
  bool ChooseItem(const std::wstring& comboName, int index);
  // Fires a control timer now; false when the control or timer is missing.
  bool FireTimer(const std::wstring& name, int id);
  // WM_NCHITTEST at a point of the window (window coordinates).
  HitArea HitTest(int x, int y);
  // The system close command (Alt+F4, the taskbar).
  void SystemClose();

  bool IsShown(const std::wstring& name) const;
  std::wstring TextOf(const std::wstring& name) const;
  // One line per shown named control, in document order:
  // "name [left,top,right,bottom] text".
  std::vector<std::wstring> Describe() const;

 private:
  Window& window_;
};

}  // namespace toolkit
