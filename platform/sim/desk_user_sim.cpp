#include <cjson/cJSON.h>

#include "platform/desk_user.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

std::wstring TextMember(const cJSON* item, const char* name) {
  const cJSON* member = cJSON_GetObjectItemCaseSensitive(item, name);
  return cJSON_IsString(member) ? sim::WideOf(member->valuestring) : std::wstring();
}

}  // namespace

// Actions without a control to click are left out.
std::vector<DeskAction> DeskUserActions() {
  std::vector<DeskAction> actions;
  const cJSON* script = sim::TheMachine().Item("desk_user");
  if (!cJSON_IsArray(script)) return actions;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, script) {
    DeskAction action{TextMember(item, "wait_for"), TextMember(item, "click")};
    if (!action.click.empty()) actions.push_back(action);
  }
  return actions;
}

}  // namespace platform
