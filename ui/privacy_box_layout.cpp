#include "ui/privacy_box_layout.h"

#include "ui/message_box_layout.h"

namespace {

constexpr int kLeft = 24, kLine = 20, kLineWidth = 195;

int Lines(int width) { return width / kLineWidth + 1; }
toolkit::Rect Box(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
// A link line item: as wide as its text + 2, one line high.
toolkit::Rect Item(int x, int y, int textWidth) { return Box(x, y, textWidth + 2, kLine); }

}  // namespace

PrivacyBoxPlaces LayOutPrivacyBox(const PrivacyBoxTexts& t) {
  PrivacyBoxPlaces p;
  p.titleLines = Lines(t.title);
  p.title = Box(kLeft, 36, kMessageBoxTextWidth, kLine * p.titleLines);
  int y = p.title.Height() + 44;
  p.contentLines = Lines(t.content);
  p.content = Box(kLeft, y, kMessageBoxTextWidth, kLine * p.contentLines);
  y += p.content.Height();
  p.linkLines = Lines(t.eula + t.conjunction + t.privacy + 10);
  if (p.linkLines == 1) {
    int x = (190 - t.privacy - t.conjunction - t.eula) / 2 + kLeft;
    p.privacy = Item(x, y, t.privacy);
    p.conjunction = Item(x + t.privacy + 5, y, t.conjunction);
    p.eula = Item(x + t.privacy + 5 + t.conjunction + 5, y, t.eula);
  } else if (p.linkLines == 2) {
    p.privacy = Item((200 - t.privacy) / 2 + kLeft, y, t.privacy);
    y += kLine;
    int x = (195 - t.conjunction - t.eula) / 2 + kLeft;
    p.conjunction = Item(x, y, t.conjunction);
    p.eula = Item(x + t.conjunction + 5, y, t.eula);
  } else {
    p.privacy = Item((200 - t.privacy) / 2 + kLeft, y, t.privacy);
    p.conjunction = Item((200 - t.conjunction) / 2 + kLeft, y + kLine, t.conjunction);
    y += 2 * kLine;
    p.eula = Item((200 - t.eula) / 2 + kLeft, y, t.eula);
  }
  p.tailLines = Lines(t.tail);
  p.tailShown = t.tail >= 1;
  if (p.tailShown) {
    y += kLine;
    p.tail = Box(kLeft, y, kMessageBoxTextWidth, kLine * p.tailLines);
  }
  y += kLine * p.tailLines + 128;
  p.window = {kMessageBoxWidth, y};
  p.agree = Box(kLeft, y - 104, kMessageBoxTextWidth, 36);
  p.notAgree = Box(kLeft, y - 64, kMessageBoxTextWidth, 36);
  return p;
}
