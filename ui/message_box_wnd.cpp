#include "ui/message_box_wnd.h"

#include "ui/dialog_hit_test.h"
#include "ui/message_box_layout.h"

namespace {

void Place(toolkit::Control* control, const toolkit::Rect& rect) {
  control->SetFixedXY({rect.left, rect.top});
  control->SetFixedWidth(rect.Width());
  control->SetFixedHeight(rect.Height());
}

// The rectangle a floating control asked for in its layout.
toolkit::Rect FixedRect(const toolkit::Control* control) {
  if (!control) return {};
  toolkit::Point xy = control->FixedXY();
  return {xy.x, xy.y, xy.x + control->FixedWidth(), xy.y + control->FixedHeight()};
}

}  // namespace

CMessageBoxWnd::CMessageBoxWnd(std::wstring title, int type, std::wstring content, std::wstring ok, std::wstring cancel)
    : title_(std::move(title)),
      content_(std::move(content)),
      ok_(std::move(ok)),
      cancel_(std::move(cancel)),
      type_(type) {}

void CMessageBoxWnd::OnInit() {
  toolkit::Control* title = FindControl(L"lbl_title");
  toolkit::Control* icon = FindControl(L"lab_icon");
  toolkit::Control* content = FindControl(L"edit_content");
  toolkit::Control* close = FindControl(L"btn_close");
  toolkit::Control* ok = FindControl(L"btn_ok");
  toolkit::Control* cancel = FindControl(L"btn_cancel");
  if (title && !title_.empty()) title->SetText(title_);
  if (icon && type_ == 0) icon->SetAttribute(L"bkimage", L"success.png");
  if (icon && (type_ == 1 || type_ == 2)) icon->SetAttribute(L"bkimage", L"warn.png");
  if (icon && type_ == 3) icon->SetAttribute(L"bkimage", L"");

  MessageBoxFacts facts;
  facts.type = type_;
  if (type_ == 3 && title) {
    title->SetAttribute(L"font", L"4");
    facts.titleHeight = MeasureText(*title, title_, kMessageBoxTextWidth).height;
  }
  facts.hasContent = content && !content_.empty();
  if (facts.hasContent) facts.contentHeight = MeasureText(*content, content_, kMessageBoxTextWidth).height;
  facts.content = FixedRect(content);
  facts.ok = FixedRect(ok);
  facts.cancel = FixedRect(cancel);
  facts.hasOk = ok && !ok_.empty();
  facts.hasCancel = cancel && !cancel_.empty();
  MessageBoxPlaces places = LayOutMessageBox(facts);

  if (places.titleMoved && title) {
    Place(title, places.title);
    title->SetAttribute(L"align", L"center");
  }
  if (close && !places.closeShown) close->SetVisible(false);
  if (content) Place(content, places.content);
  if (facts.hasContent) {
    content->SetText(content_);
    content->SetEnabled(false);
  }
  if (facts.hasOk) {
    Place(ok, places.ok);
    ok->SetText(ok_);
    ok->SetVisible(true);
  }
  if (facts.hasCancel) {
    Place(cancel, places.cancel);
    cancel->SetText(cancel_);
    cancel->SetVisible(true);
  }
  Resize(places.window.width, places.window.height);
}

void CMessageBoxWnd::OnNotify(const toolkit::Notify& notify) {
  if (notify.type != L"click" || !notify.sender) return;
  const std::wstring& name = notify.sender->Name();
  if (name == L"btn_ok") Close(1);
  if (name == L"btn_cancel") Close(2);
  if (name == L"btn_close") Close(8);
}

toolkit::HitArea CMessageBoxWnd::HitTest(toolkit::Point point) { return DialogHitTest(*this, point); }
