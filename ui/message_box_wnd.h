#pragma once
// The installer's message box: an icon by type, the title, the content and
// up to two buttons, sized to its text (message_box_layout.h). Run modally
// by the caller; the result is 1 for ok, 2 for cancel, 8 for close.
#include <string>

#include "ui/toolkit/window.h"

class CMessageBoxWnd : public toolkit::Window {
 public:
  // type 0 success, 1 and 2 warning, 3 an offer (large title, no icon).
  CMessageBoxWnd(std::wstring title, int type, std::wstring content, std::wstring ok, std::wstring cancel);

  std::string LayoutFile() const override { return "messagebox.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_messagebox"; }
  void OnInit() override;
  void OnNotify(const toolkit::Notify& notify) override;
  toolkit::HitArea HitTest(toolkit::Point point) override;

 private:
  std::wstring title_, content_, ok_, cancel_;
  int type_ = 0;
};
