#pragma once
// A scripted user's actions written as JSON (platform/desk_user.h shows the
// form): [{"wait_for": NAME, "click": NAME, "type": TEXT}, ...]. The
// simulated machine reads them from its profile; a test program on Windows
// may read them from a file of its own.
#include <cjson/cJSON.h>

#include <vector>

#include "platform/desk_user.h"

namespace platform {

// The actions of a JSON array, in order; entries without a control to
// click, and anything that is no array, give none.
std::vector<DeskAction> DeskActionsOf(const cJSON* script);

}  // namespace platform
