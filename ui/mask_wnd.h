#pragma once
// The overlay above the main window while it downloads: the minimise button
// (sent to the owner as WM_MASK_MINIMIZE) and a tip that hides itself after
// 15 seconds. The two windows travel together when either is dragged.
#include <string>

#include "ui/toolkit/window.h"

class CMaskWnd : public toolkit::Window {
 public:
  std::string LayoutFile() const override { return "mask.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_mask"; }
  void OnInit() override;
  void OnNotify(const toolkit::Notify& notify) override;
  bool HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
  toolkit::HitArea HitTest(toolkit::Point point) override;

  void ShowRedeemTip(const std::wstring& text);
  bool IsTipShown() const;

  static constexpr int kTipTimer = 1;
  static constexpr uint32_t kTipMs = 15000;

 private:
  void ShowTip(bool shown);

  toolkit::Control *minimise_ = nullptr, *close_ = nullptr, *closeTip_ = nullptr, *tipBack_ = nullptr, *tip_ = nullptr;
};
