#pragma once
// The main window's own messages, posted by its threads, its mask, the
// shell's tray icon and the product's installer package (which is given the
// window's handle on its command line).
#include <cstdint>

#include "ui/toolkit/messages.h"

inline constexpr uint32_t WM_PREPARE_START = toolkit::kWmApp + 100;
inline constexpr uint32_t WM_DOWNLOAD_START = toolkit::kWmApp + 101;
inline constexpr uint32_t WM_INSTALL_FINISH = toolkit::kWmApp + 102;
inline constexpr uint32_t WM_START_ALL = toolkit::kWmApp + 103;
inline constexpr uint32_t WM_BANNER_SHOW = toolkit::kWmApp + 104;
inline constexpr uint32_t WM_MASK_MINIMIZE = toolkit::kWmApp + 105;
inline constexpr uint32_t WM_APPLY_FINISH = toolkit::kWmApp + 106;
inline constexpr uint32_t WM_EXIT_APP = toolkit::kWmApp + 444;
inline constexpr uint32_t WM_TRAY_NOTIFY = toolkit::kWmApp + 1984;
inline constexpr uint32_t WM_INSTALL_PROGRESS = toolkit::kWmUser + 111;
// The run ran out of retries (posted by the manager's reports; lParam 1
// for an install).
inline constexpr uint32_t kWmRunFailed = toolkit::kWmApp + 200;
// Work a run thread hands to the UI thread (KivWnd::RunOnUiThread).
inline constexpr uint32_t kWmRunUiWork = toolkit::kWmApp + 201;
inline constexpr uint32_t kWmCommand = 0x0111;
// The toolkit's "maximise" request, swallowed like the caption double-click.
inline constexpr uint32_t kWmAppMaximise = toolkit::kWmApp + 1;

inline constexpr uint32_t kTrayIconId = 101;
inline constexpr int kIconResource = 101;
inline constexpr uint32_t kTrayExitCommand = 520;

// Control timers.
inline constexpr int kProgressTimer = 1982;   // on progress_download, 1000 ms
inline constexpr int kLicenseTimer = 1988;    // on web_license, 10 ms once
inline constexpr int kAttentionTimer = 1990;  // on btn_run, 500 ms

// Mouse and balloon messages of the tray icon (its lParam).
inline constexpr intptr_t kTrayLButtonUp = 0x0202;
inline constexpr intptr_t kTrayLButtonDblClk = 0x0203;
inline constexpr intptr_t kTrayRButtonUp = 0x0205;
inline constexpr intptr_t kTrayRButtonDblClk = 0x0206;
inline constexpr intptr_t kTrayBalloonClick = 0x0405;  // NIN_BALLOONUSERCLICK
