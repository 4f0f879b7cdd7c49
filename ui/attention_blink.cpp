#include "ui/attention_blink.h"

namespace {

constexpr int kFirstBlink = 6;
constexpr int kCycle = 12;

}  // namespace

std::optional<int> AttentionBlink::Tick(bool windowFocused) {
  if (windowFocused) {
    counter_ = 0;
    return 0;
  }
  ++counter_;
  std::optional<int> value;
  if (counter_ >= kFirstBlink) value = counter_ % 2 == 0 ? 100 : 0;
  if (counter_ >= kCycle) counter_ = 0;
  return value;
}
