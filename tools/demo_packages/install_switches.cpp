/*
 * Parses a package's command-line tail into InstallSwitches. The tail is case-folded once and
 * options are found in the folded text. Values are then cut from the original text at the same
 * positions, so they keep their case.
 */
#include "tools/demo_packages/install_switches.h"

#include <cwctype>

#include "platform/case_fold.h"

namespace demo_package {
namespace {

// Where `option` starts a word of `upperTail`, or npos.
size_t FindOption(const std::wstring& upperTail, const std::wstring& option) {
  std::wstring upper = platform::FoldCase(option);
  for (size_t at = upperTail.find(upper); at != std::wstring::npos; at = upperTail.find(upper, at + 1)) {
    // A match counts only at the start of the tail or after a blank or quotation mark, so an
    // option name that appears in the middle of a word is passed over.
    if (at == 0 || upperTail[at - 1] == L' ' || upperTail[at - 1] == L'"') return at;
  }
  return std::wstring::npos;
}

bool HasFlag(const std::wstring& upperTail, const std::wstring& flag) {
  size_t at = FindOption(upperTail, flag);
  if (at == std::wstring::npos) return false;
  size_t end = at + flag.size();
  // Without this end check, /NOTRUNX would set notRun.
  return end == upperTail.size() || upperTail[end] == L' ' || upperTail[end] == L'"';
}

std::wstring Value(const std::wstring& tail, const std::wstring& upperTail, const std::wstring& option) {
  size_t at = FindOption(upperTail, option);
  if (at == std::wstring::npos) return L"";
  size_t start = at + option.size();
  // The value stops at the first " /" after the option, so a value that itself holds " /" is cut
  // there.
  size_t end = tail.find(L" /", start);
  std::wstring value;
  for (wchar_t c : tail.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)) {
    if (c != L'"') value += c;
  }
  size_t first = value.find_first_not_of(L' ');
  size_t last = value.find_last_not_of(L' ');
  // For /LANG= "DEU" /LOG=x the slice is ` "DEU"`. Dropping the quotation marks and trimming gives
  // DEU. A value of only blanks gives an empty string.
  return first == std::wstring::npos ? L"" : value.substr(first, last - first + 1);
}

}  // namespace

std::wstring InstallSwitches::Folder() const {
  std::wstring folder = dir.empty() ? installPath : dir;
  // For example, C:\app becomes C:\app\, so file names can be appended directly.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

InstallSwitches ParseInstallSwitches(const std::wstring& tail) {
  std::wstring upper = platform::FoldCase(tail);
  InstallSwitches s;
  s.verySilent = HasFlag(upper, L"/VERYSILENT");
  s.noPage = HasFlag(upper, L"/NOPAGE");
  s.notRun = HasFlag(upper, L"/NOTRUN");
  s.lang = Value(tail, upper, L"/LANG=");
  s.log = Value(tail, upper, L"/LOG=");
  s.installPath = Value(tail, upper, L"/installpath:");
  s.dir = Value(tail, upper, L"/DIR=");
  s.pid = Value(tail, upper, L"/PID=");
  s.sceneCode = Value(tail, upper, L"/SCENE_CODE=");
  s.token = Value(tail, upper, L"/TOKEN_PRODUCTINSTALL_ARG=");
  s.hostInfoPath = Value(tail, upper, L"/HOSTINFOPATH=");
  s.window = static_cast<uint32_t>(wcstoul(Value(tail, upper, L"/KIVWIN=").c_str(), nullptr, 16));
  return s;
}

std::wstring JoinArguments(const std::vector<std::wstring>& args) {
  std::wstring tail;
  // The blank is added only once the tail is non-empty, so leading empty arguments add nothing.
  for (const auto& arg : args) tail += (tail.empty() ? L"" : L" ") + arg;
  return tail;
}

}  // namespace demo_package
