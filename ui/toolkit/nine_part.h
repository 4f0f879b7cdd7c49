#pragma once
// How an image with a corner is laid on a control: the four corners keep
// their size, the edges stretch along their length and the middle both ways,
// so a rounded frame stays round at any size.
#include <vector>

#include "ui/toolkit/geometry.h"

namespace toolkit {

struct ImagePart {
  Rect dest, source;
  bool operator==(const ImagePart&) const = default;
};

// The parts of `source` (the area of the image file drawn) laid on `dest`.
// `corner` gives the left, top, right and bottom border widths; borders
// wider than the destination, or leaving the source no middle, are narrowed
// to fit. Parts of no size are left out; no corner gives one part, the whole
// area stretched.
std::vector<ImagePart> NinePartLayout(const Rect& dest, const Rect& source, const Rect& corner);

}  // namespace toolkit
