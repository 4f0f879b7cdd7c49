// The folder picker through SHBrowseForFolderW.
#include "platform/folder_picker.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/win/window_handle.h"
#include "platform/win_error.h"

namespace platform {

bool PickFolder(WindowHandle owner, const std::wstring& title, PickerRoot root, uint32_t flags, std::wstring* folder) {
  HWND ownerWindow = win::HwndOf(owner);
  PIDLIST_ABSOLUTE rootItem = nullptr;
  // Without its item list the tree starts at the desktop, which still
  // holds every drive.
  if (FAILED(SHGetSpecialFolderLocation(ownerWindow, static_cast<int>(root), &rootItem))) rootItem = nullptr;
  // BROWSEINFOW requires this buffer. It receives the chosen item's display name, which is not
  // used further.
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = ownerWindow;
  info.pidlRoot = rootItem;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = flags;
  // This blocks until the dialog closes. rootItem is read by the dialog, so it is freed only after
  // this returns.
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  CoTaskMemFree(rootItem);
  if (!chosen) {
    SetLastErrorCode(kErrorCancelled);
    return false;
  }
  wchar_t path[MAX_PATH] = {};
  bool hasPath = SHGetPathFromIDListW(chosen, path) != FALSE;
  // Freed before the path check, so both returns below release it.
  CoTaskMemFree(chosen);
  if (!hasPath) {
    // A confirmed choice with no file-system path, such as a virtual folder, is reported as not
    // found.
    SetLastErrorCode(kErrorFileNotFound);
    return false;
  }
  *folder = path;
  return true;
}

}  // namespace platform
