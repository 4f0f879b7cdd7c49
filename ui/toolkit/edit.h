#pragma once
// A single-line text field. Typing (not SetText) raises "textchanged"; a
// read-only or disabled field takes no typing. The hint text shows while the
// field is empty. The caret and the selection move with the arrow keys,
// Home and End (Shift extends the selection), Ctrl+A selects everything and
// a click puts the caret at the nearest character boundary.
#include "ui/toolkit/control.h"
#include "ui/toolkit/edit_buffer.h"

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

  void SetText(const std::wstring& text) override;
  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool AcceptsMouse() const override { return true; }
  // Backspace removes the selection or the character before the caret;
  // other control characters are ignored.
  void OnChar(wchar_t c) override;
  void OnKeyDown(uint32_t virtualKey, bool shift, bool ctrl) override;
  void OnPress(Point point) override;

  const EditBuffer& Buffer() const { return buffer_; }
  // Where the boundary before character `index` lies on the screen: the
  // text starts at the field's left edge, in the field's font.
  int BoundaryX(size_t index) const;

 private:
  // The buffer's text becomes the field's, with "textchanged".
  void TextEdited();

  EditBuffer buffer_;
  bool readOnly_ = false;
  std::wstring hint_;
};

}  // namespace toolkit
