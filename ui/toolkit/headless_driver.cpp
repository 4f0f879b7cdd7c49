#include "ui/toolkit/headless_driver.h"

#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/messages.h"

namespace toolkit {
namespace {

void DescribeTree(const Control& control, std::vector<std::wstring>* lines) {
  if (!control.IsVisible()) return;
  if (!control.Name().empty()) {
    const Rect& r = control.Pos();
    auto* edit = dynamic_cast<const Edit*>(&control);
    lines->push_back(control.Name() + L" [" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                     std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L"] " +
                     (edit ? edit->ShownText() : control.Text()));
  }
  for (const auto& child : control.Children()) DescribeTree(*child, lines);
}

}  // namespace

bool HeadlessDriver::Click(const std::wstring& name) {
  window_.Layout();
  Control* control = window_.FindControl(name);
  if (!control || !control->IsShown()) return false;
  const Rect& r = control->Pos();
  ClickAt(r.left + r.Width() / 2, r.top + r.Height() / 2);
  return true;
}

bool HeadlessDriver::TypeText(const std::wstring& name, const std::wstring& text) {
  if (!Click(name)) return false;
  for (wchar_t c : text) window_.Post(kWmChar, static_cast<uintptr_t>(c), 0);
  MessageLoop::Instance().RunPending();
  return true;
}

void HeadlessDriver::PressKey(uint32_t virtualKey, bool shift, bool ctrl) {
  if (shift) window_.Post(kWmKeyDown, kVkShift, 0);
  if (ctrl) window_.Post(kWmKeyDown, kVkControl, 0);
  window_.Post(kWmKeyDown, virtualKey, 0);
  window_.Post(kWmKeyUp, virtualKey, 0);
  if (ctrl) window_.Post(kWmKeyUp, kVkControl, 0);
  if (shift) window_.Post(kWmKeyUp, kVkShift, 0);
  MessageLoop::Instance().RunPending();
}

void HeadlessDriver::ClickAt(int x, int y) {
  window_.Post(kWmLButtonDown, 0, PointParam(x, y));
  window_.Post(kWmLButtonUp, 0, PointParam(x, y));
  MessageLoop::Instance().RunPending();
}

bool HeadlessDriver::ChooseItem(const std::wstring& comboName, int index) {
  auto* combo = dynamic_cast<ComboBox*>(window_.FindControl(comboName));
  if (!combo || !combo->IsShown() || !combo->IsEnabled()) return false;
  return combo->SelectItem(index, true);
}

bool HeadlessDriver::FireTimer(const std::wstring& name, int id) {
  Control* control = window_.FindControl(name);
  return control && window_.FireTimer(control, id);
}

HitArea HeadlessDriver::HitTest(int x, int y) {
  platform::WindowRect rect = window_.WindowRect();
  intptr_t result = window_.Send(kWmNcHitTest, 0, PointParam(rect.left + x, rect.top + y));
  return result == kHtCaption ? HitArea::kCaption : HitArea::kClient;
}

void HeadlessDriver::SystemClose() {
  window_.Post(kWmSysCommand, kScClose, 0);
  MessageLoop::Instance().RunPending();
}

bool HeadlessDriver::IsShown(const std::wstring& name) const {
  Control* control = window_.FindControl(name);
  return control && control->IsShown();
}

std::wstring HeadlessDriver::TextOf(const std::wstring& name) const {
  Control* control = window_.FindControl(name);
  return control ? control->Text() : L"";
}

std::vector<std::wstring> HeadlessDriver::Describe() const {
  window_.Layout();
  std::vector<std::wstring> lines;
  if (window_.Root()) DescribeTree(*window_.Root(), &lines);
  return lines;
}

}  // namespace toolkit
