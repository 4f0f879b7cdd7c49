#include "ui/attention_blink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One character per tick: '.' rest, 'F' full, 'E' empty.
std::string Ticks(AttentionBlink* blink, int count, bool focused = false) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::optional<int> value = blink->Tick(focused);
    out += !value ? '.' : *value == 100 ? 'F' : 'E';
  }
  return out;
}

TEST(AttentionBlink, RestsTwoAndAHalfSecondsThenBlinksThreeSeconds) {
  AttentionBlink blink;
  EXPECT_EQ(Ticks(&blink, 24), ".....FEFEFEF.....FEFEFEF");
}

TEST(AttentionBlink, FocusEmptiesTheButtonAndStartsTheRestAgain) {
  AttentionBlink blink;
  EXPECT_EQ(Ticks(&blink, 8), ".....FEF");
  EXPECT_EQ(Ticks(&blink, 1, true), "E");
  EXPECT_EQ(Ticks(&blink, 7), ".....FE");
}

}  // namespace
