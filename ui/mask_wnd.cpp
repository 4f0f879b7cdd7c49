#include "ui/mask_wnd.h"

#include "system/log.h"
#include "ui/dialog_hit_test.h"
#include "ui/toolkit/message_loop.h"
#include "ui/window_messages.h"

void CMaskWnd::OnInit() {
  minimise_ = FindControl(L"btn_minimal");
  close_ = FindControl(L"btn_close");
  closeTip_ = FindControl(L"btn_close_tip");
  tipBack_ = FindControl(L"lbl_tips_bkg");
  tip_ = FindControl(L"lbl_tips");
  ShowTip(false);
}

void CMaskWnd::ShowTip(bool shown) {
  if (!tipBack_) {
    Log(3, "[INFO] ShowRedeemTip error , m_pLblBkg is null");
    return;
  }
  tipBack_->SetVisible(shown);
  if (tip_) tip_->SetVisible(shown);
  if (closeTip_) closeTip_->SetVisible(shown);
}

bool CMaskWnd::IsTipShown() const { return tipBack_ && tipBack_->IsVisible(); }

void CMaskWnd::ShowRedeemTip(const std::wstring& text) {
  if (!tip_) {
    Log(3, "[INFO] ShowRedeemTip error , m_pLblTip is null");
    return;
  }
  SetTimer(nullptr, kTipTimer, kTipMs);
  toolkit::Size size = MeasureText(*tip_, text);
  Log(3, "[INFO] PopRedeemTips width = %d,height = %d", size.width, size.height);
  tip_->SetAttribute(L"wordbreak", L"true");
  tip_->SetText(text);
  ShowTip(true);
}

void CMaskWnd::OnNotify(const toolkit::Notify& notify) {
  if (notify.type != L"click") return;
  if (notify.sender == closeTip_) {
    ShowTip(false);
  } else if (notify.sender == minimise_) {
    if (toolkit::Window* owner = toolkit::MessageLoop::Instance().Find(Owner())) owner->Send(WM_MASK_MINIMIZE);
  }
}

bool CMaskWnd::HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t, intptr_t* result) {
  *result = 0;
  if (message == toolkit::kWmTimer && wParam == kTipTimer) {
    ShowTip(false);
    KillTimer(nullptr, kTipTimer);
    return true;
  }
  if (message == toolkit::kWmMove) {
    platform::WindowRect mine = WindowRect(), owner;
    if (platform::GetWindowRectOf(Owner(), &owner) && (owner.left != mine.left || owner.top != mine.top)) {
      platform::MoveWindowTo(Owner(), mine.left, mine.top);
    }
  }
  return false;
}

toolkit::HitArea CMaskWnd::HitTest(toolkit::Point point) { return DialogHitTest(*this, point); }
