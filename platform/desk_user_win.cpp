#include "platform/desk_user.h"

namespace platform {

std::vector<DeskAction> DeskUserActions() { return {}; }

}  // namespace platform
