#pragma once
// Points, sizes and rectangles of the window toolkit, in pixels, and the
// attribute texts that describe them ("l,t,r,b", "w,h", "#AARRGGBB").
#include <cstdint>
#include <string>

namespace toolkit {

struct Point {
  int x = 0, y = 0;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// Right and bottom exclusive, as Windows keeps them.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const Rect&) const = default;
};

// "l,t,r,b"; false (and `rect` untouched) unless four integers are given.
bool ParseRect(const std::wstring& text, Rect* rect);
// "w,h"; false (and `size` untouched) unless two integers are given.
bool ParseSize(const std::wstring& text, Size* size);
// "#AARRGGBB" or "#RRGGBB" (opaque); false for anything else.
bool ParseColor(const std::wstring& text, uint32_t* argb);
// "true" is true, anything else false.
bool ParseBool(const std::wstring& text);

}  // namespace toolkit
