// Private folders and folder owners through the Windows security API.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "platform/folder_security.h"
#include "platform/reparse_points.h"

namespace platform {
namespace {

// Frees buffers the security API allocates with LocalAlloc: the descriptors from
// ConvertStringSecurityDescriptorToSecurityDescriptorW and from GetNamedSecurityInfoW.
struct LocalDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The current user's SID as text ("S-1-5-21-..."); empty when unreadable.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  // This first call only learns the needed size. A size still 0 afterwards means it could not even
  // report that, and the second call is skipped.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  // At least one byte, so the allocation never has size zero.
  std::unique_ptr<BYTE[]> buffer(new BYTE[size ? size : 1]);
  std::wstring text;
  if (size && GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
    LPWSTR sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      text = sid;
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return text;
}

}  // namespace

bool CreatePrivateDirectory(const std::wstring& path) {
  const std::wstring user = CurrentUserSid();
  // Without the user's SID, the access list would leave out the user, so nothing is created.
  if (user.empty()) return false;
  // Protected (P): nothing is inherited from a parent others can write.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  // Owns the descriptor until CreateDirectoryW has returned, on either outcome.
  std::unique_ptr<void, LocalDeleter> hold(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  // CreateDirectoryW fails on an existing folder, so a folder someone else made is never reported
  // as made here.
  return CreateDirectoryW(path.c_str(), &attributes) != 0;
}

FolderTrust CheckFolderTrust(const std::wstring& path) {
  // Checked before the owner, so a path through a link is refused whatever its owner is.
  if (PathCrossesReparsePoint(path)) return FolderTrust::kReparsePoint;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner points into descriptor, so hold must live past the last use of owner below.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return FolderTrust::kUnknown;
  }
  std::unique_ptr<void, LocalDeleter> hold(descriptor);
  // These well-known groups are matched directly, without turning the SID into text.
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid)) {
    return FolderTrust::kTrusted;
  }
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(owner, &text)) return FolderTrust::kUnknown;
  const std::wstring sid = text;
  LocalFree(text);
  static const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  // CurrentUserSid() is empty when unreadable and then matches no owner, so such a folder counts
  // as foreign.
  if (sid == kTrustedInstaller || sid == CurrentUserSid()) return FolderTrust::kTrusted;
  return FolderTrust::kForeignOwner;
}

}  // namespace platform
