#include "manager/package_guard.h"

#include <vector>

#include "engine/md5.h"
#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/reparse_points.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

constexpr size_t kMaxStartArgument = 256;
constexpr uint32_t kReadChunk = 64 * 1024;

bool IsWordCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         std::wstring_view(L"_.,=+~@#").find(c) != std::wstring_view::npos;
}

}  // namespace

bool DigestListHolds(const std::wstring& md5List, const std::string& digest) {
  if (digest.size() != 32) return false;
  const std::wstring wanted = Utf8ToWide(digest);
  size_t start = 0;
  while (start <= md5List.size()) {
    size_t end = md5List.find(L',', start);
    if (end == std::wstring::npos) end = md5List.size();
    if (platform::EqualsIgnoreCase(md5List.substr(start, end - start), wanted)) return true;
    start = end + 1;
  }
  return false;
}

bool DigestListNamesAny(const std::wstring& md5List) { return md5List.find_first_not_of(L", ") != std::wstring::npos; }

std::string LockedFileMd5(platform::File& file) {
  ns_VYN::Md5 md5;
  std::vector<char> buffer(kReadChunk);
  uint64_t offset = 0;
  for (;;) {
    uint32_t done = 0;
    if (!file.ReadAt(offset, buffer.data(), kReadChunk, &done)) return std::string();
    if (done == 0) break;
    md5.Update(buffer.data(), done);
    offset += done;
  }
  return md5.FinishHexUpper();
}

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < L' ' || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
  }
  return true;
}

bool IsPlainStartArgument(const std::wstring& arguments) {
  if (arguments.empty() || arguments.size() > kMaxStartArgument) return false;
  bool wordStart = true;
  for (wchar_t c : arguments) {
    if (c == L' ') {
      wordStart = true;
      continue;
    }
    // Only the word's first character could make it a switch; "-" inside a
    // word ("en-us") is harmless.
    if (!IsWordCharacter(c) && (wordStart || c != L'-')) return false;
    wordStart = false;
  }
  return true;
}

bool DeleteOwnPackage(const std::wstring& fullPath, const std::wstring& saveFolder, const std::wstring& fileName) {
  const char* why = nullptr;
  if (saveFolder.empty() || saveFolder.back() != L'\\' || !IsPlainFileName(fileName)) {
    why = "not a file name in the save folder";
  } else if (!platform::EqualsIgnoreCase(fullPath, saveFolder + fileName)) {
    why = "not the task's own package";
  } else if (platform::PathCrossesReparsePoint(fullPath)) {
    why = "reached through a link or junction";
  }
  if (why != nullptr) {
    Log(1, "[ERROR] package=[%s] not deleted: %s.", WideToAnsi(fullPath).c_str(), why);
    return false;
  }
  return platform::DeleteFileAt(fullPath);
}
