#include "manager/temp_package_path.h"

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
  if (saveFolder.empty() || saveFolder.back() != L'\\' || path.compare(0, saveFolder.size(), saveFolder) != 0) {
    *why = "not in the save folder";
    return false;
  }
  const std::wstring name = path.substr(saveFolder.size());
  if (!IsPlainName(name)) {
    *why = "not directly in the save folder";
    return false;
  }
  if (name.size() <= kTempPackageSuffix.size() ||
      name.compare(name.size() - kTempPackageSuffix.size(), std::wstring::npos, kTempPackageSuffix) != 0) {
    *why = "not a temporary package file";
    return false;
  }
  if (platform::PathCrossesReparsePoint(path)) {
    *why = "reached through a link or junction";
    return false;
  }
  return true;
}
