#pragma once
// An image attribute ("bkimage"): either a bare file name of the skin or
// key='value' pairs: file, corner ('l,t,r,b', the border kept unstretched
// when the image is scaled), source ('l,t,r,b', the part of the file drawn).
#include <string>

#include "ui/toolkit/geometry.h"

namespace toolkit {

struct ImageAttribute {
  std::wstring file;  // empty: no image
  Rect corner;
  Rect source;  // all zero: the whole file
};

// False (and `image` untouched) when a quoted value is left open or a
// corner or source is not four integers.
bool ParseImageAttribute(const std::wstring& text, ImageAttribute* image);

}  // namespace toolkit
