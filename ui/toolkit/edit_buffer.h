#pragma once
// The text of a single-line field being edited: the text, the caret (an
// index between characters) and the selection (from the anchor to the
// caret). Typing replaces the selection; moving without extending drops it.
#include <cstddef>
#include <string>

namespace toolkit {

class EditBuffer {
 public:
  const std::wstring& Text() const { return text_; }
  size_t Caret() const { return caret_; }
  // The selection as [begin, end); empty when begin == end.
  size_t SelectionBegin() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool HasSelection() const { return caret_ != anchor_; }

  // A new text, the caret after its end.
  void Reset(const std::wstring& text);
  // Puts `text` in place of the selection (or at the caret).
  void Insert(const std::wstring& text);
  // Removes the selection, else the character before (Backspace) or after
  // (Delete) the caret; false when nothing changed.
  bool Backspace();
  bool Delete();
  // Moves the caret; `extend` keeps the anchor (Shift held).
  void MoveTo(size_t index, bool extend);
  void Left(bool extend);
  void Right(bool extend);
  void SelectAll();

 private:
  void EraseSelection();

  std::wstring text_;
  size_t caret_ = 0, anchor_ = 0;
};

}  // namespace toolkit
