/*
 * Builds the fork copy's command line; selfPath is always quoted, other values only when needed.
 */
#include "manager/fork_command_line.h"

namespace {

std::wstring ArgumentValue(const std::wstring& value) {
  // Only a blank or a tab triggers quoting; an empty value stays empty, giving "HostVersion= ".
  if (value.find_first_of(L" \t") == std::wstring::npos) return value;
  return L"\"" + value + L"\"";
}

}  // namespace

std::wstring ForkCommandLine(const std::wstring& selfPath, const std::wstring& language,
                             const std::wstring& hostVersion, uint32_t hostWindow) {
  return L"\"" + selfPath + L"\" OnlyForkInstallDependent=1 HostLang=" + ArgumentValue(language) + L" HostVersion=" +
         ArgumentValue(hostVersion) + L" HostHwnd=" + std::to_wstring(hostWindow);
}
