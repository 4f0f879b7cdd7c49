#pragma once
// Reads a layout file of the skin: the <Window> element with its size,
// caption band and fonts, and the control tree below it.
//
//   <Window size="600,400" caption="0,0,0,40">
//     <Font id="0" name="Microsoft YaHei" size="12" default="true"/>
//     <VerticalLayout name="lay_main">
//       <Button name="btn_close" float="true" pos="560,4,596,36"/>
//       <Combo name="cmb_language"><ListLabelElement text="English" height="32"/></Combo>
//     </VerticalLayout>
//   </Window>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/control.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/geometry.h"

namespace toolkit {

struct Layout {
  Size size;
  Rect caption;  // the drag band: top `bottom` pixels (left/right/top unused)
  // "transparent": the colour (ARGB) that stays see-through wherever the
  // window shows it (where no control paints, the window shows it).
  std::optional<uint32_t> transparentColor;
  std::vector<Font> fonts;
  int defaultFont = -1;           // id of the font marked default; -1: the first one
  std::unique_ptr<Control> root;  // kind "Window": the window's own area
};

// Makes the control for a tag; nullptr lets the built-in kinds decide.
using ControlMaker = std::function<std::unique_ptr<Control>(const std::wstring& kind)>;

// The built-in control for a tag: Button, CheckBox/Option, Edit, Combo,
// Progress, and a plain control (labels, layouts, unknown tags) otherwise.
std::unique_ptr<Control> MakeBuiltInControl(const std::wstring& kind);

// False, with the reason in `error`, when the text is not a layout document.
bool ReadLayout(const std::string& utf8, const ControlMaker& maker, Layout* layout, std::string* error);

}  // namespace toolkit
