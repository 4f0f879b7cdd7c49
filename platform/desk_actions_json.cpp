#include "platform/desk_actions_json.h"

#include <string>

#include "platform/codepage.h"

namespace platform {
namespace {

// UTF-8 text of a string member as wide text; empty when missing.
std::wstring TextMember(const cJSON* item, const char* name) {
  const cJSON* member = cJSON_GetObjectItemCaseSensitive(item, name);
  std::wstring text;
  if (cJSON_IsString(member)) MultiByteToWide(kCodePageUtf8, member->valuestring, &text);
  return text;
}

}  // namespace

std::vector<DeskAction> DeskActionsOf(const cJSON* script) {
  std::vector<DeskAction> actions;
  if (!cJSON_IsArray(script)) return actions;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, script) {
    DeskAction action{TextMember(item, "wait_for"), TextMember(item, "click"), TextMember(item, "type")};
    if (!action.click.empty()) actions.push_back(action);
  }
  return actions;
}

}  // namespace platform
