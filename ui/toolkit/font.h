#pragma once
// A font of the skin (<Font id= name= size= bold= />), chosen by controls
// through their "font" attribute.
#include <string>

namespace toolkit {

struct Font {
  int id = 0;
  std::wstring name = L"Microsoft YaHei";
  int size = 12;  // character height in pixels
  bool bold = false;
  bool underline = false;
};

}  // namespace toolkit
