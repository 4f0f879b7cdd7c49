#include "manager/temp_package_path.h"

#include "platform/case_fold.h"
#include "platform/reparse_points.h"

namespace {

// What the download engine appends to a package's name while it downloads.
const std::wstring kTempPackageSuffix = L".~P2S";

// A plain file name: no folder separator, no stream or drive colon, none of
// the characters Windows refuses in names.
bool IsPlainName(const std::wstring& name) {
  if (name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < L' ' || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) return false;
  }
  return true;
}

}  // namespace

bool IsOwnTempPackagePath(const std::wstring& path, const std::wstring& saveFolder, std::string* why) {
  if (saveFolder.empty() || saveFolder.back() != L'\\' ||
      !platform::EqualsIgnoreCase(path.substr(0, saveFolder.size()), saveFolder)) {
    *why = "not in the save folder";
    return false;
  }
  const std::wstring name = path.substr(saveFolder.size());
  if (!IsPlainName(name)) {
    *why = "not directly in the save folder";
    return false;
  }
  if (name.size() <= kTempPackageSuffix.size() ||
      !platform::EqualsIgnoreCase(name.substr(name.size() - kTempPackageSuffix.size()), kTempPackageSuffix)) {
    *why = "not a temporary package file";
    return false;
  }
  if (platform::PathCrossesReparsePoint(path)) {
    *why = "reached through a link or junction";
    return false;
  }
  return true;
}
