#include "ui/message_box_layout.h"

#include <algorithm>

namespace {

toolkit::Rect WithTop(toolkit::Rect rect, int top) { return {rect.left, top, rect.right, top + rect.Height()}; }

}  // namespace

MessageBoxPlaces LayOutMessageBox(const MessageBoxFacts& f) {
  MessageBoxPlaces p;
  p.content = f.content;
  p.ok = f.ok;
  p.cancel = f.cancel;
  int gap = 8, y = 0;
  if (f.type == 3) {
    p.titleMoved = true;
    p.title = {0, 40, kMessageBoxWidth, f.titleHeight + 40};
    y = f.titleHeight + 60;
    p.content = WithTop(p.content, y);
    p.closeShown = false;
    gap = 28;
  }
  if (f.hasContent) {
    int height = std::max(f.content.Height(), f.contentHeight);
    p.content = {p.content.left, p.content.top, p.content.left + kMessageBoxTextWidth, p.content.top + height};
    y = p.content.bottom;
  }
  if (f.hasOk) {
    if (p.ok.top < y + gap) p.ok = WithTop(p.ok, y + gap);
    p.ok.right = p.ok.left + kMessageBoxTextWidth;
    y = p.ok.bottom;
  }
  if (f.hasCancel) {
    y += 8;
    if (p.cancel.top < y) p.cancel = WithTop(p.cancel, y);
    p.cancel.right = p.cancel.left + kMessageBoxTextWidth;
    y = p.cancel.bottom;
  }
  p.window = {kMessageBoxWidth, std::max(y + 32, kMessageBoxWidth)};
  return p;
}
