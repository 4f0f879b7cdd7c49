#include <cjson/cJSON.h>
#include <unistd.h>

#include "platform/desk_actions_json.h"
#include "platform/desk_user.h"
#include "platform/sim/machine.h"

namespace platform {

// Actions without a control to click are left out.
std::vector<DeskAction> DeskUserActions() { return DeskActionsOf(sim::TheMachine().Item("desk_user")); }

TerminalScreen ScreenOnTerminal() {
  const cJSON* screen = sim::TheMachine().Item("screen");
  if (!cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(screen, "terminal"))) return TerminalScreen::kNone;
  return isatty(STDOUT_FILENO) ? TerminalScreen::kRedraw : TerminalScreen::kAppend;
}

}  // namespace platform
