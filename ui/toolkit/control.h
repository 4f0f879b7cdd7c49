#pragma once
// One element of a window's control tree: a container (layout) or a control,
// named in the layout file, with its text, state, attributes and position.
// Controls are made by the layout reader from their tags; kinds with their
// own behaviour derive from this class.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/geometry.h"
#include "ui/toolkit/image_attribute.h"

namespace toolkit {

class Window;

enum class Align { kLeft, kCenter, kRight };

class Control {
 public:
  explicit Control(std::wstring kind) : kind_(std::move(kind)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::wstring& Kind() const { return kind_; }  // the layout tag
  const std::wstring& Name() const { return name_; }

  const std::wstring& Text() const { return text_; }
  virtual void SetText(const std::wstring& text);
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsSelected() const { return selected_; }
  // Raises "selectchanged" when the state changes and `notify` holds.
  void SetSelected(bool selected, bool notify = true);
  // Visible with every container above it.
  bool IsShown() const;

  // Sets an attribute from its layout text; the known ones change the
  // control (name, text, visible, enabled, selected, pos, float, width,
  // height, font, textcolor, align, wordbreak, bkimage, tooltip, ...),
  // every one is kept as text. False when the value does not parse.
  virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);
  // The text last set for the attribute, empty when never set.
  std::wstring Attribute(const std::wstring& name) const;

  // Floating controls sit at a fixed offset in their parent; the others
  // are arranged by their container.
  bool IsFloat() const { return float_; }
  Point FixedXY() const { return fixedXY_; }
  void SetFixedXY(Point xy);
  int FixedWidth() const { return fixedSize_.width; }
  int FixedHeight() const { return fixedSize_.height; }
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  // Where the last layout put the control, in window coordinates.
  const Rect& Pos() const { return pos_; }
  void SetPos(const Rect& pos) { pos_ = pos; }

  int FontId() const { return fontId_; }  // -1: the window's default font
  uint32_t TextColor() const { return textColor_; }
  Align TextAlign() const { return align_; }
  bool WordBreak() const { return wordBreak_; }
  const ImageAttribute& BkImage() const { return bkImage_; }
  const std::wstring& ToolTip() const { return toolTip_; }
  void SetToolTip(const std::wstring& text) { toolTip_ = text; }

  Control* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Control>>& Children() const { return children_; }
  virtual Control* Add(std::unique_ptr<Control> child);
  // This control or the first below it, in document order, of that name.
  Control* Find(const std::wstring& name);

  Window* GetWindow() const { return window_; }
  void SetWindow(Window* window);

  // Whether the mouse reaches this control (buttons, boxes, edits, combos)
  // or passes through it to what lies behind (labels, layouts).
  virtual bool AcceptsMouse() const { return false; }
  // A completed click on the control (mouse pressed and released over it).
  virtual void Activate() {}
  // A character typed while the control has the focus.
  virtual void OnChar(wchar_t) {}
  // A key pressed while the control has the focus, with Shift and Ctrl as
  // they were held.
  virtual void OnKeyDown(uint32_t /*virtualKey*/, bool /*shift*/, bool /*ctrl*/) {}
  // The mouse pressed on the control (window coordinates).
  virtual void OnPress(Point) {}

 protected:
  void Notify(const std::wstring& type);
  void Invalidate();

 private:
  std::wstring kind_, name_, text_;
  bool visible_ = true, enabled_ = true, selected_ = false, float_ = false;
  Point fixedXY_;
  Size fixedSize_;
  Rect pos_;
  int fontId_ = -1;
  uint32_t textColor_ = 0xFF000000;
  Align align_ = Align::kLeft;
  bool wordBreak_ = false;
  ImageAttribute bkImage_;
  std::wstring toolTip_;
  std::map<std::wstring, std::wstring> attributes_;
  Control* parent_ = nullptr;
  Window* window_ = nullptr;
  std::vector<std::unique_ptr<Control>> children_;
};

}  // namespace toolkit
