#pragma once
// The last step of an attempt whose ranges all succeeded: the file's size,
// its MD5 when a digest is expected (3 characters or more), then the
// rename to the final path. Events go out on the way (13 with 4 for a wrong
// size, 11 and 12 for the digest, 13 with 2 for a failed rename).
#include <string>

#include "engine/cache_file.h"
#include "engine/download_status.h"

namespace ns_VYN {

// kStatusSuccess when the package is at `finalPath`; kStatusFileFailed
// (wrong size, failed rename) or kStatusMd5Mismatch otherwise.
DownloadStatus VerifyAndRename(CCacheFile& cache, const std::wstring& tempPath, const std::wstring& finalPath);

}  // namespace ns_VYN
