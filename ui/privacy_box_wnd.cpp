#include "ui/privacy_box_wnd.h"

#include "config/lang_table.h"
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "ui/dialog_hit_test.h"
#include "ui/privacy_box_layout.h"

namespace {

constexpr const char* kPage = "Privacy_Policy";

void Place(toolkit::Control* control, const toolkit::Rect& rect) {
  if (!control) return;
  control->SetFixedXY({rect.left, rect.top});
  control->SetFixedWidth(rect.Width());
  control->SetFixedHeight(rect.Height());
}

void SetText(toolkit::Control* control, const std::wstring& text) {
  if (control) control->SetText(text);
}

}  // namespace

CPrivacyBoxWnd::CPrivacyBoxWnd(KivMgr& mgr, LangTable& lang, CAnalyticsEvents& analytics, std::wstring title,
                               std::wstring content, std::wstring agree, std::wstring notAgree)
    : mgr_(mgr),
      lang_(lang),
      analytics_(analytics),
      title_(std::move(title)),
      content_(std::move(content)),
      agree_(std::move(agree)),
      notAgree_(std::move(notAgree)) {
  Log(3, "[INFO] wstrTitle = %s", WideToAnsi(title_).c_str());
  Log(3, "[INFO] wstrContent = %s", WideToAnsi(content_).c_str());
  Log(3, "[INFO] m_wstrBtnAgreeInstall = %s", WideToAnsi(agree_).c_str());
  Log(3, "[INFO] m_wstrBtnNotAgree = %s", WideToAnsi(notAgree_).c_str());
}

int CPrivacyBoxWnd::TextWidth(toolkit::Control* control) const {
  return control ? MeasureText(*control, control->Text()).width : 0;
}

void CPrivacyBoxWnd::OnInit() {
  analytics_.Track("pop_view", "page", kPage);
  toolkit::Control* title = FindControl(L"lbl_title");
  toolkit::Control* content = FindControl(L"lbl_content");
  toolkit::Control* agree = FindControl(L"btn_agree_install");
  toolkit::Control* notAgree = FindControl(L"btn_not_agree");
  toolkit::Control* privacy = FindControl(L"box_btn_privacy");
  toolkit::Control* conjunction = FindControl(L"box_lbl_and");
  toolkit::Control* eula = FindControl(L"box_btn_eula");
  toolkit::Control* tail = FindControl(L"box_lbl_tail");
  SetText(title, title_);
  SetText(content, content_);
  SetText(agree, agree_);
  SetText(notAgree, notAgree_);
  for (toolkit::Control* button : {agree, notAgree}) {
    if (button) button->SetAttribute(L"font", L"3");
  }
  SetText(privacy, lang_.GetTextOrEmpty(L"privacy_wnd_privacy"));
  SetText(conjunction, lang_.GetTextOrEmpty(L"privacy_wnd_and"));
  SetText(tail, lang_.GetTextOrEmpty(L"privacy_wnd_tip_tail"));
  SetText(eula, lang_.GetText(L"privacy_wnd_eula"));
  for (toolkit::Control* control : {content, privacy, conjunction, eula, tail}) {
    if (control) control->SetAttribute(L"textcolor", L"#3c3c3c");
  }

  PrivacyBoxPlaces p = LayOutPrivacyBox({TextWidth(title), TextWidth(content), TextWidth(privacy),
                                         TextWidth(conjunction), TextWidth(eula), TextWidth(tail)});
  Log(3, "[INFO] TitleLineNum = %d, agreeLineNum = %d,otherLineNum = %d, TailLineNum = %d", p.titleLines,
      p.contentLines, p.linkLines, p.tailLines);
  Place(title, p.title);
  Place(content, p.content);
  Place(privacy, p.privacy);
  Place(conjunction, p.conjunction);
  Place(eula, p.eula);
  if (tail) {
    tail->SetVisible(p.tailShown);
    if (p.tailShown) {
      Place(tail, p.tail);
      tail->SetAttribute(L"wordbreak", L"true");
    }
  }
  Place(agree, p.agree);
  Place(notAgree, p.notAgree);
  Resize(p.window.width, p.window.height);
}

void CPrivacyBoxWnd::Click(const char* button) { analytics_.TrackPopClick(kPage, button); }

void CPrivacyBoxWnd::OnNotify(const toolkit::Notify& notify) {
  if (notify.type != L"click" || !notify.sender) return;
  const std::wstring& name = notify.sender->Name();
  if (name == L"btn_agree_install") {
    Click("agree_to_install");
    Close(1);
  } else if (name == L"btn_not_agree") {
    Click("disagree");
    Close(2);
  } else if (name == L"box_btn_privacy" || name == L"box_btn_eula") {
    bool privacy = name == L"box_btn_privacy";
    Click(privacy ? "privacy_policy" : "user_agreement");
    std::wstring url = privacy ? mgr_.PrivacyAgreementPage() : mgr_.UserAgreementPage();
    Log(3, privacy ? "[INFO] PrivacyAgreementUrl = %s" : "[INFO] UserAgreementUrl = %s", WideToAnsi(url).c_str());
    if (!url.empty()) OpenUrlInBrowser(url, false);
  }
}

toolkit::HitArea CPrivacyBoxWnd::HitTest(toolkit::Point point) { return DialogHitTest(*this, point); }
