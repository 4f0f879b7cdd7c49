#pragma once
// File operations of a download that need no downloader state: the
// pre-allocated file, its size and its digest. Who holds a file open
// (LogFileLockers) is told by system/held_files.h.
#include <cstdint>
#include <string>

namespace ns_VYN {

// "<final path>.~P2S".
std::wstring TemporaryPathOf(const std::wstring& finalPath);

// CreateNullFile results.
enum NullFileResult : int { kNullFileCreated = 0, kNullFileFailed = 1, kNullFileNoSpace = 2, kNullFileEmptyPath = 3 };
// Creates `path` (and its missing folders) at `size` bytes without writing
// them; an existing file is deleted first. `error` receives the Win32 error
// of the create call. Any result but kNullFileCreated leaves no file behind.
int CreateNullFile(const std::wstring& path, uint32_t* error, int64_t size);

// The file's size; 0 when it can not be opened or measured. A file another
// process holds (a virus scanner reading the fresh package) is waited for a
// few seconds (OpenFileWhenFree).
int64_t GetLocalFileSize(const std::wstring& path);
// Upper-case hexadecimal MD5 of the whole file; empty when it can not be
// read. A held file is waited for like GetLocalFileSize does.
std::string FileMd5Of(const std::wstring& path);

}  // namespace ns_VYN
