#include <cjson/cJSON.h>
#include <unistd.h>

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
    DeskAction action{TextMember(item, "wait_for"), TextMember(item, "click"), TextMember(item, "type")};
    if (!action.click.empty()) actions.push_back(action);
  }
  return actions;
}

TerminalScreen ScreenOnTerminal() {
  const cJSON* screen = sim::TheMachine().Item("screen");
  if (!cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(screen, "terminal"))) return TerminalScreen::kNone;
  return isatty(STDOUT_FILENO) ? TerminalScreen::kRedraw : TerminalScreen::kAppend;
}

}  // namespace platform
