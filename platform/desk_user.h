#pragma once
// Who sits in front of the machine. On Windows a person does, and nothing
// here is scripted. A simulated machine's profile may script its user, so
// that the installer runs through its window on that machine with no test
// driving it (the demo):
//   "desk_user": [{"wait_for": "lay_before", "click": "cbx_agree"},
//                 {"click": "btn_install"}, ...]
// Each action waits until the control "wait_for" (else "click") is shown in
// a window of the process and "click" can be used, then clicks the control
// "click" and types the text "type" (when given) into it.
#include <string>
#include <vector>

namespace platform {

struct DeskAction {
  std::wstring waitFor;
  std::wstring click;
  std::wstring type;
};

// The scripted actions, in order; none on Windows or without a script.
std::vector<DeskAction> DeskUserActions();

// Whether the machine's screen is also drawn as text on the process's
// standard output, and how: a simulated machine's profile asks for it with
//   "screen": {"terminal": true}
// and the picture is redrawn in place when the output is a terminal. Never
// on Windows, where the screen is real.
enum class TerminalScreen { kNone, kAppend, kRedraw };
TerminalScreen ScreenOnTerminal();

}  // namespace platform
