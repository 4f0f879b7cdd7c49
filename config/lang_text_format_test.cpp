#include "config/lang_text_format.h"

#include <gtest/gtest.h>

namespace {

TEST(LangTextFormat, PlaceholdersTakeTheirValuesByTypeAndInOrder) {
  struct Case {
    const wchar_t* format;
    std::vector<LangTextValue> values;
    const wchar_t* text;
  } cases[] = {
      {L"%s正在安装，已完成%d%s", {std::wstring(L"Inkwell"), 42, std::wstring(L"%")}, L"Inkwell正在安装，已完成42%"},
      {L"正在下载（剩余%02d分%02d秒）", {2, 30}, L"正在下载（剩余02分30秒）"},
      {L"%02d:%02d", {125, -3}, L"125:-3"},
      {L"100%% done", {}, L"100% done"},
      {L"%s and %s", {std::wstring(L"a")}, L"a and %s"},              // a value missing
      {L"%d items", {std::wstring(L"x")}, L"%d items"},               // of the wrong type
      {L"%n%x%p%.999s%", {1, std::wstring(L"t")}, L"%n%x%p%.999s%"},  // not ours: left as written
      {L"%s", {std::wstring(L"%d%s")}, L"%d%s"},                      // a value is never read as a format
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLangText(c.format, c.values), c.text) << c.format;
}

}  // namespace
