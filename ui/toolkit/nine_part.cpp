#include "ui/toolkit/nine_part.h"

#include <algorithm>
#include <array>

namespace toolkit {
namespace {

// The two borders of one axis, narrowed together (in proportion) to fit the
// destination and to leave the source at least one pixel of middle, so that
// a stretched middle always has something to draw.
std::pair<int, int> FitBorders(int first, int last, int destSpan, int sourceSpan) {
  first = std::max(0, first);
  last = std::max(0, last);
  const int limit = std::max(0, std::min(destSpan, sourceSpan - 1));
  if (first + last > limit) {
    const int total = first + last;
    first = static_cast<int>(static_cast<long long>(first) * limit / total);
    last = limit - first;
  }
  return {first, last};
}

std::array<int, 4> Cuts(int start, int end, int first, int last) { return {start, start + first, end - last, end}; }

}  // namespace

std::vector<ImagePart> NinePartLayout(const Rect& dest, const Rect& source, const Rect& corner) {
  const auto [left, right] = FitBorders(corner.left, corner.right, dest.Width(), source.Width());
  const auto [top, bottom] = FitBorders(corner.top, corner.bottom, dest.Height(), source.Height());
  const auto dx = Cuts(dest.left, dest.right, left, right), sx = Cuts(source.left, source.right, left, right);
  const auto dy = Cuts(dest.top, dest.bottom, top, bottom), sy = Cuts(source.top, source.bottom, top, bottom);
  std::vector<ImagePart> parts;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      ImagePart part{{dx[column], dy[row], dx[column + 1], dy[row + 1]},
                     {sx[column], sy[row], sx[column + 1], sy[row + 1]}};
      if (part.dest.Width() > 0 && part.dest.Height() > 0 && part.source.Width() > 0 && part.source.Height() > 0) {
        parts.push_back(part);
      }
    }
  }
  return parts;
}

}  // namespace toolkit
