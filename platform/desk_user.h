#pragma once
// Who sits in front of the machine. On Windows a person does, and nothing
// here is scripted. A simulated machine's profile may script its user, so
// that the installer runs through its window on that machine with no test
// driving it (the demo):
//   "desk_user": [{"wait_for": "lay_before", "click": "cbx_agree"},
//                 {"click": "btn_install"}, ...]
// Each action waits until the control "wait_for" (else "click") is shown in
// a window of the process, then clicks the control "click".
#include <string>
#include <vector>

namespace platform {

struct DeskAction {
  std::wstring waitFor;
  std::wstring click;
};

// The scripted actions, in order; none on Windows or without a script.
std::vector<DeskAction> DeskUserActions();

}  // namespace platform
