#include "ui/tray_icon.h"

#include "system/log.h"

namespace {
constexpr uint32_t kBalloonTimeoutMs = 1000;
}

TrayIcon::TrayIcon(platform::WindowHandle owner, uint32_t id, uint32_t callbackMessage, int iconResource) {
  data_.owner = owner;
  data_.id = id;
  data_.callbackMessage = callbackMessage;
  data_.iconResource = iconResource;
  data_.balloonTimeoutMs = kBalloonTimeoutMs;
}

bool TrayIcon::Add(const std::wstring& balloonText, const std::wstring& balloonTitle) {
  if (present_) return true;
  data_.balloonText = balloonText;
  data_.balloonTitle = balloonTitle;
  present_ = platform::AddTrayIcon(data_);
  if (!present_) Log(1, "[ERROR] tray icon, add failed.");
  return present_;
}

bool TrayIcon::UpdateTip(const std::wstring& text) {
  if (!present_ || text.empty()) return false;
  data_.tip = text;
  return platform::ModifyTrayIcon(data_);
}

bool TrayIcon::Remove() {
  if (!present_) return false;
  present_ = false;
  data_.balloonText.clear();
  data_.balloonTitle.clear();
  return platform::DeleteTrayIcon(data_.owner, data_.id);
}
