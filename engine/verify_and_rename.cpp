#include "engine/verify_and_rename.h"

namespace ns_VYN {

DownloadStatus VerifyAndRename(CCacheFile& cache, const std::wstring& tempPath, const std::wstring& finalPath) {
  if (!cache.CheckFileSize(tempPath, true)) return kStatusFileFailed;
  // Without a digest (fewer than 3 characters) the size decides.
  if (cache.ServerMd5().size() >= 3 && !cache.CheckMd5(tempPath, true)) return kStatusMd5Mismatch;
  if (!cache.RenameToFinal(tempPath, finalPath)) return kStatusFileFailed;
  return kStatusSuccess;
}

}  // namespace ns_VYN
