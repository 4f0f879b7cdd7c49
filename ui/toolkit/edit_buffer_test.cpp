#include "ui/toolkit/edit_buffer.h"

#include <gtest/gtest.h>

#include <functional>

namespace toolkit {
namespace {

// Each case starts from "abcd" with the caret at the end.
TEST(EditBufferTest, EditsAtTheCaretAndReplacesTheSelection) {
  struct Case {
    const char* what;
    std::function<void(EditBuffer&)> act;
    std::wstring text;
    size_t caret, begin, end;
  } cases[] = {
      {"type at the end", [](EditBuffer& b) { b.Insert(L"e"); }, L"abcde", 5, 5, 5},
      {"type in the middle", [](EditBuffer& b) { b.Left(false), b.Left(false), b.Insert(L"X"); }, L"abXcd", 3, 3, 3},
      {"backspace in the middle", [](EditBuffer& b) { b.Left(false), b.Backspace(); }, L"abd", 2, 2, 2},
      {"backspace at the start", [](EditBuffer& b) { b.MoveTo(0, false), b.Backspace(); }, L"abcd", 0, 0, 0},
      {"delete at the start", [](EditBuffer& b) { b.MoveTo(0, false), b.Delete(); }, L"bcd", 0, 0, 0},
      {"delete at the end", [](EditBuffer& b) { b.Delete(); }, L"abcd", 4, 4, 4},
      {"shift+left twice selects", [](EditBuffer& b) { b.Left(true), b.Left(true); }, L"abcd", 2, 2, 4},
      {"typing replaces the selection", [](EditBuffer& b) { b.Left(true), b.Left(true), b.Insert(L"Z"); }, L"abZ", 3, 3,
       3},
      {"backspace removes the selection", [](EditBuffer& b) { b.MoveTo(1, false), b.MoveTo(3, true), b.Backspace(); },
       L"ad", 1, 1, 1},
      {"left drops the selection at its start", [](EditBuffer& b) { b.SelectAll(), b.Left(false); }, L"abcd", 0, 0, 0},
      {"right drops the selection at its end", [](EditBuffer& b) { b.MoveTo(1, false), b.MoveTo(3, true), b.Right(false); },
       L"abcd", 3, 3, 3},
      {"select all and delete", [](EditBuffer& b) { b.SelectAll(), b.Delete(); }, L"", 0, 0, 0},
      {"moves stay inside the text", [](EditBuffer& b) { b.MoveTo(99, false), b.Right(false); }, L"abcd", 4, 4, 4},
  };
  for (const Case& c : cases) {
    EditBuffer buffer;
    buffer.Reset(L"abcd");
    c.act(buffer);
    EXPECT_EQ(buffer.Text(), c.text) << c.what;
    EXPECT_EQ(buffer.Caret(), c.caret) << c.what;
    EXPECT_EQ(buffer.SelectionBegin(), c.begin) << c.what;
    EXPECT_EQ(buffer.SelectionEnd(), c.end) << c.what;
  }
}

}  // namespace
}  // namespace toolkit
