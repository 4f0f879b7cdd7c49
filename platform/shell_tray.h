#pragma once
// The shell's notification-area icon (Shell_NotifyIconW), its pop-up menu
// and the taskbar button's progress (ITaskbarList3). The sim backend records
// each effect in the sandbox journal: "tray_icon" (action add, modify or
// delete, with id, tip and balloon), "tray_menu" and "taskbar_progress".
#include <cstdint>
#include <string>

#include "platform/windowing.h"

namespace platform {

struct TrayIconData {
  WindowHandle owner = 0;
  uint32_t id = 0;
  uint32_t callbackMessage = 0;
  int iconResource = 0;       // icon resource id of this executable
  std::wstring tip;           // cut to 127 characters
  std::wstring balloonText;   // cut to 254 characters; empty: no balloon
  std::wstring balloonTitle;  // cut to 62 characters
  uint32_t balloonTimeoutMs = 0;
};

// NIM_ADD with message, icon, tip and (when given) a silent balloon.
bool AddTrayIcon(const TrayIconData& icon);
// NIM_MODIFY of message, icon and tip (no balloon).
bool ModifyTrayIcon(const TrayIconData& icon);
// NIM_DELETE.
bool DeleteTrayIcon(WindowHandle owner, uint32_t id);

// A pop-up menu of one item at the cursor, tracked with the right button and
// owned by `owner`; choosing the item posts WM_COMMAND `commandId` to it.
void ShowTrayMenu(WindowHandle owner, const std::wstring& itemText, uint32_t commandId);

enum class TaskbarState { kNormal, kError };
// The taskbar button's progress state and value (out of 100).
bool SetTaskbarProgress(WindowHandle window, TaskbarState state, int value);

}  // namespace platform
