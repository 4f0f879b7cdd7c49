#pragma once
// The retention gift: the user gives an e-mail address to receive it. The
// address is checked (redeem_email.h) before the box closes; a user who has
// not accepted the terms is asked to first. Result 1 accepted (Email()
// holds the address), 2 cancelled or terms refused, 8 closed.
#include <string>

#include "ui/toolkit/window.h"

class KivWnd;

class CRedeemBoxWnd : public toolkit::Window {
 public:
  CRedeemBoxWnd(KivWnd& mainWindow, std::wstring title, std::wstring content, std::wstring ok, std::wstring cancel);
  void SetTexts(std::wstring emptyError, std::wstring invalidError, std::wstring tooLongError, std::wstring hint,
                std::wstring tip);

  std::string LayoutFile() const override { return "redeembox.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_redeembox"; }
  void OnInit() override;
  void OnNotify(const toolkit::Notify& notify) override;
  toolkit::HitArea HitTest(toolkit::Point point) override;

  // The accepted address, UTF-8.
  const std::string& Email() const { return email_; }

 private:
  void ShowError(const std::wstring& text);
  void OnOk();

  KivWnd& mainWindow_;
  std::wstring title_, content_, ok_, cancel_;
  std::wstring emptyError_, invalidError_, tooLongError_, hint_, tip_;
  std::string email_;
};
