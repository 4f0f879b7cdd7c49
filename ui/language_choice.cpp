#include "ui/language_choice.h"

#include <algorithm>

namespace {

std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(L',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::wstring::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

LanguageChoice ChooseLanguages(const std::vector<std::wstring>& tableNames, const std::wstring& listText,
                               const std::wstring& chosen, const std::wstring& tableCurrent) {
  LanguageChoice choice;
  choice.items = tableNames;
  choice.current = chosen;
  if (!listText.empty()) {
    std::vector<std::wstring> allowed = SplitAtCommas(listText);
    for (int i = static_cast<int>(choice.items.size()) - 1; i >= 0; --i) {
      if (std::find(allowed.begin(), allowed.end(), choice.items[i]) != allowed.end()) continue;
      if (choice.items[i] == tableCurrent) {
        choice.resetIndex = i;
        choice.current = allowed.front();
      }
      choice.items.erase(choice.items.begin() + i);
    }
  }
  auto found = std::find(choice.items.begin(), choice.items.end(), choice.current);
  if (found != choice.items.end()) choice.selected = static_cast<int>(found - choice.items.begin());
  return choice;
}
