#pragma once
// A drop-down list of label items. Choosing an item raises "itemselect";
// the combo's text is the chosen item's text.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/toolkit/control.h"

namespace toolkit {

class ComboBox : public Control {
 public:
  using Control::Control;

  struct Item {
    std::wstring text;
    int height = 0;
  };

  int Count() const { return static_cast<int>(items_.size()); }
  // Empty when there is no such item.
  std::wstring ItemText(int index) const;
  int AddItem(const std::wstring& text, int height);  // the new item's index
  bool RemoveAt(int index);
  void RemoveAll();
  int SelectedIndex() const { return selected_; }
  // Chooses an item (-1: none); raises "itemselect" when the choice
  // changes and `notify` holds. False for an index out of range.
  bool SelectItem(int index, bool notify = true);

  Size DropBoxSize() const { return dropBox_; }
  void SetDropBoxSize(Size size) { dropBox_ = size; }
  uint32_t SelectedItemColor() const { return selectedColor_; }
  uint32_t HotItemColor() const { return hotColor_; }

  // Also: dropboxsize ("w,h"), itemselectedbkcolor, itemhotbkcolor.
  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool AcceptsMouse() const override { return true; }
  // A click opens the list; the item the user clicks there is chosen.
  void Activate() override;

  // The height an item takes in the list (its own, else the default), and
  // the item at `y` pixels below the list's top (-1: none).
  static constexpr int kDefaultItemHeight = 24;
  int ItemHeight(int index) const;
  int ItemAt(int y) const;

 private:
  std::vector<Item> items_;
  int selected_ = -1;
  Size dropBox_;
  uint32_t selectedColor_ = 0xFF1398F0, hotColor_ = 0xFFAFDCFA;
};

}  // namespace toolkit
