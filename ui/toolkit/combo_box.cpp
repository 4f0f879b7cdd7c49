#include "ui/toolkit/combo_box.h"

#include "ui/toolkit/backend.h"

namespace toolkit {

std::wstring ComboBox::ItemText(int index) const { return index >= 0 && index < Count() ? items_[index].text : L""; }

int ComboBox::AddItem(const std::wstring& text, int height) {
  items_.push_back({text, height});
  Invalidate();
  return Count() - 1;
}

bool ComboBox::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return false;
  items_.erase(items_.begin() + index);
  if (selected_ == index) {
    selected_ = -1;
    SetText(L"");
  } else if (selected_ > index) {
    --selected_;
  }
  Invalidate();
  return true;
}

void ComboBox::RemoveAll() {
  items_.clear();
  selected_ = -1;
  SetText(L"");
}

void ComboBox::Activate() {
  if (!GetWindow() || Count() == 0) return;
  const int chosen = backend::DropDown(*GetWindow(), *this);
  if (chosen >= 0) SelectItem(chosen);
}

int ComboBox::ItemHeight(int index) const {
  if (index < 0 || index >= Count()) return 0;
  return items_[index].height > 0 ? items_[index].height : kDefaultItemHeight;
}

int ComboBox::ItemAt(int y) const {
  if (y < 0) return -1;
  for (int index = 0; index < Count(); ++index) {
    y -= ItemHeight(index);
    if (y < 0) return index;
  }
  return -1;
}

bool ComboBox::SelectItem(int index, bool notify) {
  if (index < -1 || index >= Count()) return false;
  if (index == selected_) return true;
  selected_ = index;
  SetText(ItemText(index));
  if (notify) Notify(L"itemselect");
  return true;
}

bool ComboBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  bool ok = true;
  if (name == L"dropboxsize") ok = ParseSize(value, &dropBox_);
  if (name == L"itemselectedbkcolor") ok = ParseColor(value, &selectedColor_);
  if (name == L"itemhotbkcolor") ok = ParseColor(value, &hotColor_);
  return Control::SetAttribute(name, value) && ok;
}

}  // namespace toolkit
