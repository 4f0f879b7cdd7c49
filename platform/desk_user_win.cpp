#include "platform/desk_user.h"

namespace platform {

std::vector<DeskAction> DeskUserActions() { return {}; }

TerminalScreen ScreenOnTerminal() { return TerminalScreen::kNone; }

}  // namespace platform
