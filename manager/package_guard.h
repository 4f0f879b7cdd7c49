#pragma once
// What the elevated installer lets outside values decide when it runs,
// starts or deletes something. Packages lie in a folder other users can
// write (the public documents folder, a drive's root) and names come from
// the configuration and the server's answer: none of them may pick another
// program to run or another file to delete.
#include <string>

namespace platform {
class File;
}

// True when `digest` (32 hexadecimal digits) is one whole entry of the
// comma-separated `md5List`; letter case does not matter.
bool DigestListHolds(const std::wstring& md5List, const std::string& digest);
// The list names at least one digest.
bool DigestListNamesAny(const std::wstring& md5List);
// Upper-case MD5 of the whole file behind the open handle; empty when it can
// not be read.
std::string LockedFileMd5(platform::File& file);

// A file name only: not empty, no folder separator, no drive or stream
// colon, not "." or "..", none of the characters Windows refuses in names.
bool IsPlainFileName(const std::wstring& name);

// Start arguments that may go to the product's elevated start: blank
// separated words of letters, digits and "_.,=+~@#" (no word starting with
// "-" or "/", no quotes, no paths), at most 256 characters. Anything else is
// left out and the product is started through the desktop shell instead.
bool IsPlainStartArgument(const std::wstring& arguments);

// Deletes the package `fullPath` after a failed installation when it is the
// task's own package: saveFolder + fileName, fileName a plain name, and
// nothing on its path a link or junction, checked right before the delete.
// Anything else is logged and left alone. True when the file was deleted.
bool DeleteOwnPackage(const std::wstring& fullPath, const std::wstring& saveFolder, const std::wstring& fileName);
