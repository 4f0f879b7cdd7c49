// Images with a corner laid on controls of other sizes.
#include "ui/toolkit/nine_part.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(NinePartTest, CornersKeepTheirSizeEdgesAndMiddleStretch) {
  // A 30x30 image with 10-pixel borders on a 100x50 control at (5, 7).
  const auto parts = NinePartLayout({5, 7, 105, 57}, {0, 0, 30, 30}, {10, 10, 10, 10});
  ASSERT_EQ(parts.size(), 9u);
  EXPECT_EQ(parts[0], (ImagePart{{5, 7, 15, 17}, {0, 0, 10, 10}}));       // top left, unscaled
  EXPECT_EQ(parts[1], (ImagePart{{15, 7, 95, 17}, {10, 0, 20, 10}}));     // top edge, stretched across
  EXPECT_EQ(parts[2], (ImagePart{{95, 7, 105, 17}, {20, 0, 30, 10}}));    // top right
  EXPECT_EQ(parts[4], (ImagePart{{15, 17, 95, 47}, {10, 10, 20, 20}}));   // middle, both ways
  EXPECT_EQ(parts[8], (ImagePart{{95, 47, 105, 57}, {20, 20, 30, 30}}));  // bottom right
}

TEST(NinePartTest, MissingOrOversizedBordersStillCoverTheControlOnce) {
  struct Case {
    Rect dest, source, corner;
    size_t parts;
  };
  const Case cases[] = {
      {{0, 0, 100, 50}, {0, 0, 30, 30}, {0, 0, 0, 0}, 1},     // no corner: stretched whole
      {{0, 0, 100, 50}, {10, 0, 40, 30}, {5, 0, 5, 0}, 3},    // left and right only, from a source part
      {{0, 0, 12, 12}, {0, 0, 30, 30}, {10, 10, 10, 10}, 4},  // borders narrowed to the small control
      {{0, 0, 100, 50}, {0, 0, 8, 8}, {10, 10, 10, 10}, 9},   // borders wider than the image
      {{0, 0, 0, 50}, {0, 0, 30, 30}, {10, 10, 10, 10}, 0},   // nothing to cover
  };
  for (const Case& c : cases) {
    const auto parts = NinePartLayout(c.dest, c.source, c.corner);
    EXPECT_EQ(parts.size(), c.parts);
    long covered = 0, inside = 0;
    for (const ImagePart& part : parts) {
      covered += static_cast<long>(part.dest.Width()) * part.dest.Height();
      inside += part.dest.left >= c.dest.left && part.dest.right <= c.dest.right && part.dest.top >= c.dest.top &&
                part.dest.bottom <= c.dest.bottom && part.source.left >= c.source.left &&
                part.source.right <= c.source.right && part.source.top >= c.source.top &&
                part.source.bottom <= c.source.bottom;
    }
    EXPECT_EQ(covered, static_cast<long>(c.dest.Width()) * c.dest.Height());
    EXPECT_EQ(inside, static_cast<long>(parts.size()));
  }
}

}  // namespace
}  // namespace toolkit
