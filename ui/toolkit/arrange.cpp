#include "ui/toolkit/arrange.h"

#include <algorithm>
#include <vector>

namespace toolkit {
namespace {

Rect FloatRect(const Control& child, const Rect& parent) {
  Point xy = child.FixedXY();
  return {parent.left + xy.x, parent.top + xy.y, parent.left + xy.x + child.FixedWidth(),
          parent.top + xy.y + child.FixedHeight()};
}

// A child of a plain container: the parent's area, cut to its fixed size.
Rect FillRect(const Control& child, const Rect& parent) {
  Rect r = parent;
  if (child.FixedWidth() > 0) r.right = std::min(r.right, r.left + child.FixedWidth());
  if (child.FixedHeight() > 0) r.bottom = std::min(r.bottom, r.top + child.FixedHeight());
  return r;
}

void Stack(const Control& parent, const Rect& area, bool vertical) {
  std::vector<Control*> flow;
  int fixedTotal = 0, shared = 0;
  for (const auto& child : parent.Children()) {
    if (child->IsFloat() || !child->IsVisible()) continue;
    flow.push_back(child.get());
    int extent = vertical ? child->FixedHeight() : child->FixedWidth();
    if (extent > 0) {
      fixedTotal += extent;
    } else {
      ++shared;
    }
  }
  int room = (vertical ? area.Height() : area.Width()) - fixedTotal;
  int share = shared > 0 ? std::max(0, room / shared) : 0;
  int cursor = vertical ? area.top : area.left;
  for (Control* child : flow) {
    int extent = vertical ? child->FixedHeight() : child->FixedWidth();
    if (extent <= 0) extent = share;
    Rect r;
    if (vertical) {
      int width = child->FixedWidth() > 0 ? std::min(child->FixedWidth(), area.Width()) : area.Width();
      r = {area.left, cursor, area.left + width, cursor + extent};
    } else {
      int height = child->FixedHeight() > 0 ? std::min(child->FixedHeight(), area.Height()) : area.Height();
      r = {cursor, area.top, cursor + extent, area.top + height};
    }
    Arrange(*child, r);
    cursor += extent;
  }
}

}  // namespace

void Arrange(Control& control, const Rect& area) {
  control.SetPos(area);
  const bool vertical = control.Kind() == L"VerticalLayout";
  if (vertical || control.Kind() == L"HorizontalLayout") Stack(control, area, vertical);
  for (const auto& child : control.Children()) {
    if (child->IsFloat()) {
      Arrange(*child, FloatRect(*child, area));
    } else if (!vertical && control.Kind() != L"HorizontalLayout") {
      Arrange(*child, FillRect(*child, area));
    }
  }
}

}  // namespace toolkit
