#pragma once
// Folders that hold what the installer later runs elevated. A folder other
// users can write into (a drive root, Public Documents) may hold a folder of
// the same name made by someone else, or get one: the installer makes its
// own folders private and does not take over folders others made.
#include <string>

namespace platform {

// Creates the folder `path` (its parent must exist) with access for SYSTEM,
// the Administrators and the current user only, not inherited from the
// parent. False when it exists already or can not be created.
// Sim: a sandbox folder without access for the host's group and others (0700).
bool CreatePrivateDirectory(const std::wstring& path);

enum class FolderTrust {
  kTrusted,       // owned by the current user, the Administrators, SYSTEM or TrustedInstaller
  kForeignOwner,  // owned by another account
  kReparsePoint,  // the folder or a folder on the way to it leads elsewhere
  kUnknown,       // missing, or its owner could not be read
};

// Whether a folder found on disk may be taken as the installer's own.
// Sim: the host's owner of the sandbox folder; this process's user and root
// are trusted, any other account is another user.
FolderTrust CheckFolderTrust(const std::wstring& path);

}  // namespace platform
