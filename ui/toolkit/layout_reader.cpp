#include "ui/toolkit/layout_reader.h"

#include <cwchar>

#include "config/xml_reader.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/progress_bar.h"

namespace toolkit {
namespace {

int ToInt(const std::wstring& text, int fallback) {
  wchar_t* end = nullptr;
  long value = std::wcstol(text.c_str(), &end, 10);
  return text.empty() || *end != L'\0' ? fallback : static_cast<int>(value);
}

Font ReadFont(const xml::Element& element) {
  Font font;
  font.id = ToInt(element.Attribute(L"id"), 0);
  if (!element.Attribute(L"name").empty()) font.name = element.Attribute(L"name");
  font.size = ToInt(element.Attribute(L"size"), font.size);
  if (font.size < 1 || font.size > 200) font.size = 12;
  font.bold = ParseBool(element.Attribute(L"bold"));
  font.underline = ParseBool(element.Attribute(L"underline"));
  return font;
}

std::unique_ptr<Control> ReadControl(const xml::Element& element, const ControlMaker& maker) {
  std::unique_ptr<Control> control = maker ? maker(element.name) : nullptr;
  if (!control) control = MakeBuiltInControl(element.name);
  for (const auto& [name, value] : element.attributes) control->SetAttribute(name, value);
  auto* combo = dynamic_cast<ComboBox*>(control.get());
  for (const auto& child : element.children) {
    if (combo && child->name == L"ListLabelElement") {
      combo->AddItem(child->Attribute(L"text"), ToInt(child->Attribute(L"height"), 0));
    } else {
      control->Add(ReadControl(*child, maker));
    }
  }
  return control;
}

}  // namespace

std::unique_ptr<Control> MakeBuiltInControl(const std::wstring& kind) {
  if (kind == L"Button") return std::make_unique<Button>(kind);
  if (kind == L"CheckBox" || kind == L"Option") return std::make_unique<CheckBox>(kind);
  if (kind == L"Edit" || kind == L"RichEdit") return std::make_unique<Edit>(kind);
  if (kind == L"Combo") return std::make_unique<ComboBox>(kind);
  if (kind == L"Progress") return std::make_unique<ProgressBar>(kind);
  return std::make_unique<Control>(kind);
}

bool ReadLayout(const std::string& utf8, const ControlMaker& maker, Layout* layout, std::string* error) {
  std::unique_ptr<xml::Element> document;
  if (!xml::ParseUtf8(utf8, &document, error)) return false;
  if (document->name != L"Window") {
    *error = "the root element is not Window";
    return false;
  }
  Layout read;
  if (!ParseSize(document->Attribute(L"size"), &read.size) || read.size.width < 1 || read.size.height < 1) {
    *error = "the window has no size";
    return false;
  }
  ParseRect(document->Attribute(L"caption"), &read.caption);
  if (uint32_t color = 0; ParseColor(document->Attribute(L"transparent"), &color)) read.transparentColor = color;
  read.root = std::make_unique<Control>(L"Window");
  for (const auto& child : document->children) {
    if (child->name == L"Font") {
      read.fonts.push_back(ReadFont(*child));
      if (ParseBool(child->Attribute(L"default"))) read.defaultFont = read.fonts.back().id;
    } else {
      read.root->Add(ReadControl(*child, maker));
    }
  }
  *layout = std::move(read);
  return true;
}

}  // namespace toolkit
