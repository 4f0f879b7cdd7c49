// Fixed metrics of the headless backend: every character of the basic
// Latin, Greek and Cyrillic ranges is half the font size wide (one pixel more
// when bold), wider scripts (CJK, Hangul, full-width forms) the full size; a
// line is the font size plus 4 pixels high. Simple enough that tests can work
// out the expected layout by hand.
#include "ui/toolkit/text_metrics.h"

#include <algorithm>

namespace toolkit {
namespace {

int CharWidth(const Font& font, wchar_t c) {
  bool wide = c >= 0x2E80 && !(c >= 0xD800 && c <= 0xDFFF);
  int width = wide ? font.size : font.size / 2;
  return width + (font.bold ? 1 : 0);
}

int LineWidth(const Font& font, const std::wstring& line) {
  int width = 0;
  for (wchar_t c : line) width += CharWidth(font, c);
  return width;
}

}  // namespace

Size MeasureText(const Font& font, const std::wstring& text, int wrapWidth) {
  const int lineHeight = font.size + 4;
  if (text.empty()) return {0, lineHeight};
  int widest = 0, lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t newline = text.find(L'\n', start);
    std::wstring paragraph = text.substr(start, newline == std::wstring::npos ? std::wstring::npos : newline - start);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.pop_back();
    if (wrapWidth <= 0) {
      widest = std::max(widest, LineWidth(font, paragraph));
      ++lines;
    } else {
      // Greedy: the next character goes on the line while it fits; a break
      // falls back to the last space of the line when there is one.
      size_t lineStart = 0;
      do {
        size_t end = lineStart, lastSpace = std::wstring::npos;
        int width = 0;
        while (end < paragraph.size() && (end == lineStart || width + CharWidth(font, paragraph[end]) <= wrapWidth)) {
          if (paragraph[end] == L' ') lastSpace = end;
          width += CharWidth(font, paragraph[end++]);
        }
        if (end < paragraph.size() && lastSpace != std::wstring::npos && lastSpace > lineStart) end = lastSpace + 1;
        std::wstring line = paragraph.substr(lineStart, end - lineStart);
        while (!line.empty() && line.back() == L' ') line.pop_back();
        widest = std::max(widest, LineWidth(font, line));
        ++lines;
        lineStart = end;
      } while (lineStart < paragraph.size());
    }
    if (newline == std::wstring::npos) break;
    start = newline + 1;
  }
  return {widest, lines * lineHeight};
}

}  // namespace toolkit
