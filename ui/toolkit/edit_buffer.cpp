#include "ui/toolkit/edit_buffer.h"

#include <algorithm>

namespace toolkit {

void EditBuffer::Reset(const std::wstring& text) {
  text_ = text;
  caret_ = anchor_ = text_.size();
}

void EditBuffer::EraseSelection() {
  const size_t begin = SelectionBegin();
  text_.erase(begin, SelectionEnd() - begin);
  caret_ = anchor_ = begin;
}

void EditBuffer::Insert(const std::wstring& text) {
  EraseSelection();
  text_.insert(caret_, text);
  caret_ = anchor_ = caret_ + text.size();
}

bool EditBuffer::Backspace() {
  if (HasSelection()) {
    EraseSelection();
    return true;
  }
  if (caret_ == 0) return false;
  text_.erase(--caret_, 1);
  anchor_ = caret_;
  return true;
}

bool EditBuffer::Delete() {
  if (HasSelection()) {
    EraseSelection();
    return true;
  }
  if (caret_ >= text_.size()) return false;
  text_.erase(caret_, 1);
  return true;
}

void EditBuffer::MoveTo(size_t index, bool extend) {
  caret_ = std::min(index, text_.size());
  if (!extend) anchor_ = caret_;
}

// Without Shift an arrow first drops the selection at its own side.
void EditBuffer::Left(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelectionBegin(), false);
  MoveTo(caret_ == 0 ? 0 : caret_ - 1, extend);
}

void EditBuffer::Right(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelectionEnd(), false);
  MoveTo(caret_ + 1, extend);
}

void EditBuffer::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

}  // namespace toolkit
