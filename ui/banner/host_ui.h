#pragma once
// What the browser control asks of its host for each page: the document host
// flags (the system's DOCHOSTUIFLAG values) and whether the page's context
// menu is shown. The banner is a bare picture of a page (no borders, no
// scrolling, no menu); the terms page keeps the browser's menu.
#include <cstdint>

namespace banner {

// The DOCHOSTUIFLAG values used here (mshtmhst.h).
namespace hostflag {
inline constexpr uint32_t kDialog = 0x00000001;
inline constexpr uint32_t kDisableHelpMenu = 0x00000002;
inline constexpr uint32_t kNo3dBorder = 0x00000004;
inline constexpr uint32_t kScrollNo = 0x00000008;
inline constexpr uint32_t kTheme = 0x00040000;
inline constexpr uint32_t kNoTheme = 0x00080000;
inline constexpr uint32_t kNo3dOuterBorder = 0x00200000;
}  // namespace hostflag

struct HostUi {
  uint32_t flags = 0;
  bool contextMenu = true;  // false: the page's context menu is suppressed
  bool operator==(const HostUi&) const = default;
};

inline constexpr HostUi kBannerHostUi{hostflag::kDialog | hostflag::kDisableHelpMenu | hostflag::kNo3dBorder |
                                          hostflag::kScrollNo | hostflag::kTheme | hostflag::kNo3dOuterBorder,
                                      false};
inline constexpr HostUi kLicenseHostUi{
    hostflag::kNo3dBorder | hostflag::kScrollNo | hostflag::kNoTheme | hostflag::kNo3dOuterBorder, true};

}  // namespace banner
