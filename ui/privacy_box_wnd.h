#pragma once
// Accept the terms before installing: the title, the content, the two terms
// links and the agree / not-agree buttons, sized to the texts
// (privacy_box_layout.h). Result 1 agree, 2 not agree.
#include <string>

#include "ui/toolkit/window.h"

class CAnalyticsEvents;
class KivMgr;
class LangTable;

class CPrivacyBoxWnd : public toolkit::Window {
 public:
  CPrivacyBoxWnd(KivMgr& mgr, LangTable& lang, CAnalyticsEvents& analytics, std::wstring title, std::wstring content,
                 std::wstring agree, std::wstring notAgree);

  std::string LayoutFile() const override { return "privacybox.xml"; }
  std::wstring WindowClassName() const override { return L"kiv_privacybox"; }
  void OnInit() override;
  void OnNotify(const toolkit::Notify& notify) override;
  toolkit::HitArea HitTest(toolkit::Point point) override;

 private:
  int TextWidth(toolkit::Control* control) const;
  void Click(const char* button);

  KivMgr& mgr_;
  LangTable& lang_;
  CAnalyticsEvents& analytics_;
  std::wstring title_, content_, agree_, notAgree_;
};
