// The simulated machine keeps each drive in a folder of its sandbox.
#include "platform/sim_control.h"
#include "tools/kiv_fetch/path_note.h"

std::string PathMappingNote() {
  const std::string sandbox = platform::sim::SandboxFolder();
  return " On the simulated machine each drive is a folder of the sandbox (KIV_SIM_SANDBOX, now " + sandbox +
         "): C:\\x is <sandbox>/C/x, here " + sandbox + "/C/x.";
}
