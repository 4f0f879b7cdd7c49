#include "ui/redeem_box_wnd.h"

#include "system/log.h"
#include "system/text_convert.h"
#include "ui/dialog_hit_test.h"
#include "ui/kiv_wnd.h"
#include "ui/redeem_email.h"
#include "ui/toolkit/edit.h"

namespace {

void LogText(const char* format, const std::wstring& text) { Log(3, format, WideToAnsi(text).c_str()); }

}  // namespace

CRedeemBoxWnd::CRedeemBoxWnd(KivWnd& mainWindow, std::wstring title, std::wstring content, std::wstring ok,
                             std::wstring cancel)
    : mainWindow_(mainWindow),
      title_(std::move(title)),
      content_(std::move(content)),
      ok_(std::move(ok)),
      cancel_(std::move(cancel)) {
  LogText("[INFO] wstrTitle = %s", title_);
  LogText("[INFO] wstrContent = %s", content_);
  LogText("[INFO] wstrBtnOk = %s", ok_);
  LogText("[INFO] wstrBtnCancel = %s", cancel_);
}

void CRedeemBoxWnd::SetTexts(std::wstring emptyError, std::wstring invalidError, std::wstring tooLongError,
                             std::wstring hint, std::wstring tip) {
  emptyError_ = std::move(emptyError);
  invalidError_ = std::move(invalidError);
  tooLongError_ = std::move(tooLongError);
  hint_ = std::move(hint);
  tip_ = std::move(tip);
  LogText("[INFO] inputEmail = %s", emptyError_);
  LogText("[INFO] inputCorrectEmail = %s", invalidError_);
  LogText("[INFO] lessThanFifty = %s", tooLongError_);
  LogText("[INFO] emailAddress = %s", hint_);
  LogText("[INFO] tip = %s", tip_);
  if (auto* email = dynamic_cast<toolkit::Edit*>(FindControl(L"edit_email"))) email->SetHintText(hint_);
  if (toolkit::Control* tip = FindControl(L"lbl_tip")) {
    tip->SetText(tip_);
    tip->SetAttribute(L"align", L"left");
  }
}

void CRedeemBoxWnd::OnInit() {
  const std::pair<const wchar_t*, const std::wstring*> texts[] = {
      {L"lbl_content", &content_}, {L"btn_ok", &ok_}, {L"btn_cancel", &cancel_}};
  for (const auto& [name, text] : texts) {
    if (toolkit::Control* control = FindControl(name)) control->SetText(*text);
  }
}

void CRedeemBoxWnd::ShowError(const std::wstring& text) {
  toolkit::Control* error = FindControl(L"lbl_error_tip");
  toolkit::Control* tip = FindControl(L"lbl_tip");
  if (error) {
    error->SetText(text);
    error->SetVisible(!text.empty());
  }
  if (tip) tip->SetVisible(text.empty());
}

void CRedeemBoxWnd::OnOk() {
  toolkit::Control* field = FindControl(L"edit_email");
  std::string address = field ? WideToUtf8(field->Text()) : std::string();
  switch (CheckRedeemEmail(address)) {
    case EmailCheck::kEmpty:
      return ShowError(emptyError_);
    case EmailCheck::kInvalid:
      return ShowError(invalidError_);
    case EmailCheck::kTooLong:
      return ShowError(tooLongError_);
    case EmailCheck::kOk:
      break;
  }
  if (toolkit::Control* error = FindControl(L"lbl_error_tip")) error->SetVisible(false);
  if (!mainWindow_.TermsAccepted()) {
    Show(false);
    if (mainWindow_.ShowPrivacyBox() != 1) {
      Close(2);
      return;
    }
  }
  email_ = address;
  Close(1);
}

void CRedeemBoxWnd::OnNotify(const toolkit::Notify& notify) {
  if (!notify.sender) return;
  const std::wstring& name = notify.sender->Name();
  if (notify.type == L"setfocus" && name == L"edit_email") {
    ShowError(L"");
  } else if (notify.type == L"click") {
    if (name == L"btn_ok") OnOk();
    if (name == L"btn_cancel") Close(2);
    if (name == L"btn_close") Close(8);
  }
}

toolkit::HitArea CRedeemBoxWnd::HitTest(toolkit::Point point) { return DialogHitTest(*this, point); }
