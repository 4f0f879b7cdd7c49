/*
 * Decides whether a log upload may send a file. Canonical reduces a drive path to one comparable
 * form, or to empty for anything else. IsUploadAllowed first checks the canonical file against the
 * canonical log folder as a prefix, then against each canonical candidate from
 * PackageLogCandidates. An empty Canonical result always means refusal, so a malformed path never
 * matches.
 */
#include "service/log_upload_scope.h"

#include "platform/case_fold.h"
#include "system/folders.h"

namespace {

// The comparable form of a plain absolute drive path ("C:\\a\\b", folded to
// upper case, one "\\" between steps, a trailing "\\" kept); empty when the
// path is not one.
std::wstring Canonical(const std::wstring& path) {
  bool letter = (path.size() > 0) && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  if (path.size() < 3 || !letter || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) {
    return std::wstring();
  }
  std::wstring result = path.substr(0, 2);
  std::wstring step;
  // The loop runs one unit past the end and treats it as a separator, so the last step is flushed
  // like the others. For example, "c:/temp//KIV/x.log" collects "temp", "KIV" and "x.log" into
  // "c:\\temp\\KIV\\x.log"; the empty step between "//" is dropped.
  for (size_t i = 2; i <= path.size(); ++i) {
    wchar_t unit = i < path.size() ? path[i] : L'\\';
    if (unit != L'\\' && unit != L'/') {
      // A ":" after the drive, which names a stream, or an embedded NUL makes the whole path
      // unusable.
      if (unit == L':' || unit == L'\0') return std::wstring();
      step += unit;
      continue;
    }
    if (step == L"." || step == L"..") return std::wstring();
    if (!step.empty()) result += L'\\' + step;
    step.clear();
  }
  bool folder = path.back() == L'\\' || path.back() == L'/';
  // A bare drive such as "C:\\" leaves result as "C:", so its separator is restored. A folder path
  // keeps its trailing separator, which IsUploadAllowed uses to tell folders from files.
  if (folder || result.size() == 2) result += L'\\';
  return platform::FoldCase(result);
}

}  // namespace

LogUploadScope DefaultLogUploadScope() {
  LogUploadScope scope;
  std::wstring temp = GetTempFolder();
  if (!temp.empty()) scope.logFolder = temp + L"Tarnwick\\KIV\\";
  return scope;
}

std::vector<std::wstring> PackageLogCandidates(const std::wstring& packageLog) {
  if (packageLog.empty()) return {};
  std::vector<std::wstring> candidates = {packageLog};
  // A path shorter than four units gets no siblings. Otherwise the last four units are dropped
  // whatever they are, so "D:\\Pkg\\setup.log" yields "D:\\Pkg\\setup.SubPack1.log" and so on.
  if (packageLog.size() < 4) return candidates;
  std::wstring stem = packageLog.substr(0, packageLog.size() - 4);
  for (const wchar_t* suffix : {L".SubPack1.log", L".SubPack2.log", L".SubPack3.log"})
    candidates.push_back(stem + suffix);
  return candidates;
}

bool IsUploadAllowed(const std::wstring& path, const LogUploadScope& scope) {
  std::wstring file = Canonical(path);
  // A trailing separator means a folder, never a file to send.
  if (file.empty() || file.back() == L'\\') return false;
  std::wstring folder = Canonical(scope.logFolder);
  // The folder must end in a separator, so "...\\KIV\\" cannot match "...\\KIV2\\x.log". An empty
  // folder skips this rule entirely.
  if (!folder.empty() && folder.back() == L'\\' && file.compare(0, folder.size(), folder) == 0) return true;
  for (const std::wstring& candidate : PackageLogCandidates(scope.packageLog)) {
    if (Canonical(candidate) == file) return true;
  }
  return false;
}
