// Attribute texts of layouts and of the window controller: positions,
// sizes, colours and image descriptions, and what a bad one leaves alone.
#include <gtest/gtest.h>

#include "ui/toolkit/geometry.h"
#include "ui/toolkit/image_attribute.h"

namespace toolkit {
namespace {

TEST(AttributeText, ParsesRectsSizesAndColoursAndRefusesTheRest) {
  Rect rect{1, 2, 3, 4};
  EXPECT_TRUE(ParseRect(L"174,404,442,428", &rect));
  EXPECT_EQ(rect, (Rect{174, 404, 442, 428}));
  EXPECT_TRUE(ParseRect(L"-5, 0, 10 ,20", &rect));
  EXPECT_EQ(rect, (Rect{-5, 0, 10, 20}));
  for (const wchar_t* bad : {L"", L"1,2,3", L"1,2,3,4,5", L"1,,3,4", L"a,b,c,d", L"1,2,3,4x", L"99999999,0,0,0"}) {
    Rect kept{7, 7, 7, 7};
    EXPECT_FALSE(ParseRect(bad, &kept)) << bad;
    EXPECT_EQ(kept, (Rect{7, 7, 7, 7})) << bad;
  }

  Size size;
  EXPECT_TRUE(ParseSize(L"600,400", &size));
  EXPECT_EQ(size, (Size{600, 400}));
  EXPECT_FALSE(ParseSize(L"600", &size));

  uint32_t color = 0;
  EXPECT_TRUE(ParseColor(L"#FF1398F0", &color));
  EXPECT_EQ(color, 0xFF1398F0u);
  EXPECT_TRUE(ParseColor(L"#7a7b7f", &color));
  EXPECT_EQ(color, 0xFF7A7B7Fu);
  for (const wchar_t* bad : {L"", L"7a7b7f", L"#7a7b7", L"#7a7b7fz", L"#GG000000"}) {
    EXPECT_FALSE(ParseColor(bad, &color)) << bad;
  }
}

TEST(AttributeText, ParsesImageDescriptions) {
  ImageAttribute image;
  ASSERT_TRUE(ParseImageAttribute(L"file='folder_bk.png' corner='5,5,5,5'", &image));
  EXPECT_EQ(image.file, L"folder_bk.png");
  EXPECT_EQ(image.corner, (Rect{5, 5, 5, 5}));
  EXPECT_EQ(image.source, Rect{});

  ASSERT_TRUE(ParseImageAttribute(L"success.png", &image));
  EXPECT_EQ(image.file, L"success.png");
  EXPECT_EQ(image.corner, Rect{});

  ASSERT_TRUE(ParseImageAttribute(L"", &image));
  EXPECT_TRUE(image.file.empty());

  ImageAttribute kept{L"keep.png", {}, {}};
  for (const wchar_t* bad : {L"file='open", L"file=x.png", L"file='a.png' corner='5,5'"}) {
    EXPECT_FALSE(ParseImageAttribute(bad, &kept)) << bad;
    EXPECT_EQ(kept.file, L"keep.png") << bad;
  }
}

}  // namespace
}  // namespace toolkit
