// The headless backend's fixed metrics, which layouts in tests are worked
// out with: half the font size per Latin character, the full size per CJK
// character, one more pixel when bold, lines of size + 4.
#include "ui/toolkit/text_metrics.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(FixedTextMetrics, MeasuresLinesAndWrapsAtSpacesOrInsideLongWords) {
  Font plain;  // size 12: 6 per Latin character, lines of 16
  Font bold;
  bold.bold = true;
  const struct {
    const Font& font;
    std::wstring text;
    int wrap;
    Size expected;
  } cases[] = {
      {plain, L"", 0, {0, 16}},
      {plain, L"I agree", 0, {42, 16}},
      {bold, L"I agree", 0, {49, 16}},
      {plain, L"简体中文", 0, {48, 16}},
      {plain, L"one\r\ntwo three", 0, {54, 32}},
      {plain, L"aaaa bbbb cccc", 60, {54, 32}},  // "aaaa bbbb" fits 54 <= 60
      {plain, L"aaaa bbbb cccc", 53, {24, 48}},  // each word alone
      {plain, L"abcdefghij", 30, {30, 32}},      // no space: cut inside the word
      {plain, L"abc", 1, {6, 48}},               // narrower than a character: one per line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " wrap " + std::to_string(c.wrap));
    EXPECT_EQ(MeasureText(c.font, c.text, c.wrap), c.expected);
  }
}

}  // namespace
}  // namespace toolkit
