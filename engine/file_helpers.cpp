#include "engine/file_helpers.h"

#include <vector>

#include "engine/md5.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "system/held_files.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace ns_VYN {
namespace {

using platform::FileDisposition;

std::string Ansi(const std::wstring& path) { return WideToAnsi(path); }

// Handle value for the log lines: -1 (INVALID_HANDLE_VALUE) when there is none.
int HandleValue(const platform::File* file) { return file ? int(reinterpret_cast<uintptr_t>(file) & 0x7FFFFFFF) : -1; }

void CreateFolderChain(const std::wstring& path) {
  size_t lastSlash = path.find_last_of(L'\\');
  if (lastSlash == std::wstring::npos || platform::DirectoryExists(path.substr(0, lastSlash + 1))) return;
  for (size_t slash = path.find(L'\\'); slash != std::wstring::npos && slash <= lastSlash;
       slash = path.find(L'\\', slash + 1)) {
    std::wstring folder = path.substr(0, slash);
    if (folder.empty() || folder.back() == L':' || platform::DirectoryExists(folder)) continue;
    platform::CreateDirectoryAt(folder);
  }
}

}  // namespace

std::wstring TemporaryPathOf(const std::wstring& finalPath) { return finalPath + L".~P2S"; }

int CreateNullFile(const std::wstring& path, uint32_t* error, int64_t size) {
  *error = 0;
  if (path.empty()) return kNullFileEmptyPath;
  if (platform::FileExists(path) && !platform::DeleteFileAt(path)) {
    Log(2, "[WARN] before create, delete file=[%s], error=[%u].", WideToUtf8(path).c_str(),
        platform::GetLastErrorCode());
  }
  CreateFolderChain(path);
  auto file = platform::OpenFile(path, platform::kAccessWrite, platform::kShareNone, FileDisposition::kCreateAlways);
  *error = file ? 0 : platform::GetLastErrorCode();
  Log(3, "[INFO] create file=[%s], hFile=[%d], error=[%u].", Ansi(path).c_str(), HandleValue(file.get()), *error);
  if (!file && *error == platform::kErrorAlreadyExists) {
    file = platform::OpenFile(path, platform::kAccessWrite, platform::kShareRead | platform::kShareWrite,
                              FileDisposition::kOpenExisting);
    *error = file ? 0 : platform::GetLastErrorCode();
    Log(3, "[INFO] open file=[%s] for write, hFile=[%d], error=[%u].", Ansi(path).c_str(), HandleValue(file.get()),
        *error);
  }
  int result = kNullFileCreated;
  if (!file) {
    result = kNullFileFailed;
  } else if (size > 0 && !file->SetSize(uint64_t(size))) {
    // Growing the file reserves its space: this is where a full disk shows.
    *error = platform::GetLastErrorCode();
    result = kNullFileNoSpace;
  }
  file.reset();
  if (result != kNullFileCreated) platform::DeleteFileAt(path);
  return result;
}

int64_t GetLocalFileSize(const std::wstring& path) {
  auto file = OpenFileWhenFree(path, platform::kAccessRead, platform::kShareRead, FileDisposition::kOpenExisting);
  uint64_t size = 0;
  if (!file || !file->GetSize(&size)) return 0;
  return int64_t(size);
}

std::string FileMd5Of(const std::wstring& path) {
  // Shared like the C library's fopen on Windows: readers and writers alike.
  auto file = OpenFileWhenFree(path, platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
                               FileDisposition::kOpenExisting);
  if (!file) return std::string();
  Md5 md5;
  std::vector<char> block(1 << 20);
  for (uint64_t offset = 0;;) {
    uint32_t done = 0;
    if (!file->ReadAt(offset, block.data(), uint32_t(block.size()), &done)) return std::string();
    if (done == 0) break;
    md5.Update(block.data(), done);
    offset += done;
  }
  return md5.FinishHexUpper();
}

}  // namespace ns_VYN
