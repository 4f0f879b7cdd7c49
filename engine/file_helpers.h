#pragma once
// File operations of a download that need no downloader state: the
// pre-allocated file, its size, its digest, and who holds it open.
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

// The file's size; 0 when it can not be opened or measured.
int64_t GetLocalFileSize(const std::wstring& path);
// Upper-case hexadecimal MD5 of the whole file; empty when it can not be read.
std::string FileMd5Of(const std::wstring& path);
// Logs every process but this one that the Restart Manager names as holding
// `path` open (at most 10).
void LogFileLockers(const std::wstring& path);

}  // namespace ns_VYN
