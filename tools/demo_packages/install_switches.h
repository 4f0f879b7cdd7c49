#pragma once
// The switches a demo installer package takes, read from its command-line
// tail the way NSIS's GetOptions reads one: an option is found anywhere
// (case-blind) where it starts a word, and its value runs to the next " /"
// or the end, without blanks around it and without quotation marks (which
// no Windows path holds). This also copes with a quoted path that ends in a
// backslash ("C:\dir\"), which the Windows argument rules would run into
// the next argument.
#include <cstdint>
#include <string>
#include <vector>

namespace demo_package {

struct InstallSwitches {
  bool verySilent = false, noPage = false, notRun = false;
  std::wstring lang, log, installPath, dir, pid, sceneCode, token, hostInfoPath;
  uint32_t window = 0;  // /KIVWIN=, hexadecimal

  // /DIR=, else /installpath:, with a trailing backslash; empty when neither.
  std::wstring Folder() const;
};

InstallSwitches ParseInstallSwitches(const std::wstring& tail);

// The tail as one text again: arguments joined by blanks.
std::wstring JoinArguments(const std::vector<std::wstring>& args);

}  // namespace demo_package
