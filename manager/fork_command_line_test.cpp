/*
 * Compares whole command lines for a plain language and one holding a blank, with a fixed path and
 * window 1312 written in decimal.
 */
#include "manager/fork_command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ForkCommandLineTest, NamesTheHostLanguageVersionAndWindow) {
  const struct {
    const wchar_t* language;
    const wchar_t* version;
    const wchar_t* expected;
  } cases[] = {
      {L"Deutsch", L"4.3.1.0",
       L"\"C:\\Users\\me\\Downloads\\kiv.exe\" OnlyForkInstallDependent=1 HostLang=Deutsch HostVersion=4.3.1.0 "
       L"HostHwnd=1312"},
      // A blank would split the language into two arguments.
      {L"Bahasa Indonesia", L"",
       L"\"C:\\Users\\me\\Downloads\\kiv.exe\" OnlyForkInstallDependent=1 HostLang=\"Bahasa Indonesia\" HostVersion= "
       L"HostHwnd=1312"},
  };
  // The second row's empty version leaves "HostVersion=" directly followed by the separating
  // blank.
  for (const auto& c : cases) {
    EXPECT_EQ(ForkCommandLine(L"C:\\Users\\me\\Downloads\\kiv.exe", c.language, c.version, 1312), c.expected);
  }
}

}  // namespace
