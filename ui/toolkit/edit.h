#pragma once
// A single-line text field. Typing (not SetText) raises "textchanged"; a
// read-only or disabled field takes no typing. The hint text shows while the
// field is empty.
#include "ui/toolkit/control.h"

namespace toolkit {

class Edit : public Control {
 public:
  using Control::Control;
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  const std::wstring& HintText() const { return hint_; }
  void SetHintText(const std::wstring& hint);
  // What the field shows: its text, or the hint while it is empty.
  const std::wstring& ShownText() const { return Text().empty() ? hint_ : Text(); }

  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool AcceptsMouse() const override { return true; }
  // Backspace removes the last character; other control characters are ignored.
  void OnChar(wchar_t c) override;

 private:
  bool readOnly_ = false;
  std::wstring hint_;
};

}  // namespace toolkit
