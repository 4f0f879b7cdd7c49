#pragma once
// The product package's temporary file as the run configuration file names
// it. That file lies in a folder other users can write (the public documents
// folder, a drive's root), and the installer, running elevated, compares the
// file it names and deletes it: a planted name must not make it delete
// anything else.
#include <string>

// True when `path` is a file directly in `saveFolder` (a folder path ending
// in "\\"), named "<name>.~P2S" (names compare as Windows compares them),
// and neither the file nor any folder on its path is a link or a junction.
// Otherwise false with *why saying what is wrong. A link can appear after
// the check: whoever deletes the file checks again right before.
bool IsOwnTempPackagePath(const std::wstring& path, const std::wstring& saveFolder, std::string* why);
