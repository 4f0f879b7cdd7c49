// The notification-area icon and taskbar of the simulated machine: every
// effect is a journal entry, so tests read what the user would have seen.
#include "platform/shell_tray.h"

#include "platform/sim/machine.h"

namespace platform {
namespace {

std::string Cut(const std::wstring& text, size_t limit) { return sim::Utf8Of(text.substr(0, limit)); }

void RecordIcon(const char* action, const TrayIconData& icon, bool balloon) {
  std::vector<std::pair<std::string, std::string>> fields = {{"action", action},
                                                             {"owner", std::to_string(icon.owner)},
                                                             {"id", std::to_string(icon.id)},
                                                             {"message", std::to_string(icon.callbackMessage)},
                                                             {"icon", std::to_string(icon.iconResource)},
                                                             {"tip", Cut(icon.tip, 127)}};
  if (balloon && !icon.balloonText.empty()) {
    fields.push_back({"balloon", Cut(icon.balloonText, 254)});
    fields.push_back({"balloon_title", Cut(icon.balloonTitle, 62)});
  }
  sim::AppendJournal("tray_icon", fields);
}

}  // namespace

bool AddTrayIcon(const TrayIconData& icon) {
  RecordIcon("add", icon, true);
  return icon.owner != 0;
}

bool ModifyTrayIcon(const TrayIconData& icon) {
  RecordIcon("modify", icon, false);
  return icon.owner != 0;
}

bool DeleteTrayIcon(WindowHandle owner, uint32_t id) {
  sim::AppendJournal("tray_icon", {{"action", "delete"}, {"owner", std::to_string(owner)}, {"id", std::to_string(id)}});
  return owner != 0;
}

void ShowTrayMenu(WindowHandle owner, const std::wstring& itemText, uint32_t commandId) {
  sim::AppendJournal(
      "tray_menu",
      {{"owner", std::to_string(owner)}, {"item", sim::Utf8Of(itemText)}, {"command", std::to_string(commandId)}});
}

bool SetTaskbarProgress(WindowHandle window, TaskbarState state, int value) {
  sim::AppendJournal("taskbar_progress", {{"window", std::to_string(window)},
                                          {"state", state == TaskbarState::kError ? "error" : "normal"},
                                          {"value", std::to_string(value)}});
  return window != 0;
}

}  // namespace platform
