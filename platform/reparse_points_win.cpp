// Reparse points through the file attributes of each part of the path.
#include <windows.h>

#include <cwctype>

#include "platform/reparse_points.h"

namespace platform {

bool PathCrossesReparsePoint(const std::wstring& path) {
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\' || !iswalpha(path[0])) return true;
  if (path.size() == 3) return false;  // the drive's root
  for (size_t end = path.find(L'\\', 3);; end = path.find(L'\\', end + 1)) {
    std::wstring part = path.substr(0, end);
    if (part.back() == L'\\') return true;  // an empty part: not a path of ours
    DWORD attributes = GetFileAttributesW(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    if (end == std::wstring::npos || end + 1 == path.size()) return false;
  }
}

}  // namespace platform
