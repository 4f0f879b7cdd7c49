#pragma once
// The main window's notification-area icon: added when the window hides
// into the tray, its tooltip following the progress, removed when the
// window comes back or the run ends. Only the UI thread uses it.
#include <string>

#include "platform/shell_tray.h"

class TrayIcon {
 public:
  TrayIcon(platform::WindowHandle owner, uint32_t id, uint32_t callbackMessage, int iconResource);

  // Adds the icon with the last tooltip and a balloon, unless it is there.
  // Whether the icon is present afterwards.
  bool Add(const std::wstring& balloonText, const std::wstring& balloonTitle);
  // The tooltip, sent to the shell only while the icon is present.
  bool UpdateTip(const std::wstring& text);
  bool Remove();
  bool IsPresent() const { return present_; }

 private:
  platform::TrayIconData data_;
  bool present_ = false;
};
