#pragma once
// Which languages the settings offer: the language table's, less those the
// product's language list leaves out. When the current language is left
// out, the list's first language takes its place.
#include <string>
#include <vector>

struct LanguageChoice {
  std::vector<std::wstring> items;  // in table order
  std::wstring current;             // the language to select
  int resetIndex = -1;              // the removed index that was current, -1 when none
  int selected = -1;                // index of `current` in items, -1 when absent
};

// `listText`: the product's languages joined with ","; empty keeps all.
// `chosen`: the run's chosen language; `tableCurrent`: the table's.
LanguageChoice ChooseLanguages(const std::vector<std::wstring>& tableNames, const std::wstring& listText,
                               const std::wstring& chosen, const std::wstring& tableCurrent);
