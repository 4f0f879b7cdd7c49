#pragma once
// Reparse points (symbolic links, junctions, mount points): a path through
// one leads somewhere other than its text says, which matters whenever the
// text came from a place other users can write.
#include <string>

namespace platform {

// True when the file or folder `path` names, or any folder on the way to it
// below the drive's root, is a reparse point (FILE_ATTRIBUTE_REPARSE_POINT).
// Also true when the path is not a full path on a drive ("C:\\...") or when
// an existing part can not be examined: what can not be checked counts as
// leading elsewhere. A part that does not exist ends the walk, since nothing
// beyond it exists either.
// Sim: a symbolic link in the sandbox is the reparse point.
bool PathCrossesReparsePoint(const std::wstring& path);

}  // namespace platform
