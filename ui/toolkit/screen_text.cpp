#include "ui/toolkit/screen_text.h"

#include "system/text_convert.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/progress_bar.h"
#include "ui/toolkit/window.h"

namespace toolkit {
namespace {

bool Blank(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") == std::wstring::npos; }

std::string Bar(int percent) {
  constexpr int kCells = 20;
  const int full = percent * kCells / 100;
  return "[" + std::string(full, '#') + std::string(kCells - full, '.') + "] " + std::to_string(percent) + "%";
}

// Line breaks in a text would break the picture: they become blanks.
std::string OneLine(const std::wstring& text) {
  std::wstring line = text;
  for (wchar_t& c : line) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return WideToUtf8(line);
}

std::string LineOf(const Control& control) {
  if (auto* bar = dynamic_cast<const ProgressBar*>(&control)) return Bar(bar->Value());
  if (auto* edit = dynamic_cast<const Edit*>(&control)) return "[ " + OneLine(edit->ShownText()) + " ]";
  // A box without a text of its own still shows whether it is ticked.
  if (dynamic_cast<const CheckBox*>(&control)) {
    return std::string(control.IsSelected() ? "[x] " : "[ ] ") + OneLine(control.Text());
  }
  if (Blank(control.Text())) return "";
  if (dynamic_cast<const Button*>(&control)) return "< " + OneLine(control.Text()) + " >";
  return OneLine(control.Text());
}

void Collect(const Control& control, std::vector<std::string>* lines) {
  if (!control.IsVisible()) return;
  if (std::string line = LineOf(control); !line.empty()) lines->push_back(std::move(line));
  for (const auto& child : control.Children()) Collect(*child, lines);
}

}  // namespace

std::vector<std::string> ScreenText(const Window& window) {
  std::vector<std::string> lines;
  if (window.Root()) Collect(*window.Root(), &lines);
  return lines;
}

}  // namespace toolkit
