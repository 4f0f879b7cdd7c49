/*
 * Reads the end of a log file through the platform file layer into a buffer sized up front, in
 * chunks of at most 64 KB placed at their offsets. The start offset is chosen so that at most
 * maxBytes are read. A file that shrinks during the read comes back short instead of failing.
 */
#include "service/log_file_tail.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/win_error.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

constexpr uint32_t kChunkBytes = 64 * 1024;

// Rounds down and caps at the largest 32-bit value, so a bound of 1000 bytes is logged as 0 KB.
unsigned KiloBytes(uint64_t bytes) { return static_cast<unsigned>(std::min<uint64_t>(bytes / 1024, UINT32_MAX)); }

}  // namespace

bool ReadLogTail(const std::wstring& path, uint64_t maxBytes, std::string* bytes, bool* cut) {
  bytes->clear();
  *cut = false;
  auto file = platform::OpenFile(path, platform::kAccessRead,
                                 platform::kShareRead | platform::kShareWrite | platform::kShareDelete,
                                 platform::FileDisposition::kOpenExisting);
  uint64_t size = 0;
  if (!file || !file->GetSize(&size)) {
    Log(1, "[ERROR] upload log, can not read file=[%s], error=[%u].", WideToAnsi(path).c_str(),
        static_cast<unsigned>(platform::GetLastErrorCode()));
    return false;
  }
  // For a 5000-byte file and a bound of 1000 the read starts at offset 4000; a file of exactly
  // 1000 bytes starts at 0 and is not cut.
  uint64_t offset = size > maxBytes ? size - maxBytes : 0;
  if (offset > 0) {
    *cut = true;
    Log(2, "[WARN] upload log, file=[%s] of [%u] KB, only its last [%u] KB are sent.", WideToAnsi(path).c_str(),
        KiloBytes(size), KiloBytes(maxBytes));
  }
  bytes->resize(size - offset);
  size_t filled = 0;
  while (filled < bytes->size()) {
    // Each read asks for the smaller of 64 KB and what is still missing, which keeps the count
    // within the 32-bit argument.
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(kChunkBytes, bytes->size() - filled));
    uint32_t done = 0;
    if (!file->ReadAt(offset + filled, bytes->data() + filled, want, &done)) {
      Log(1, "[ERROR] upload log, read failed, file=[%s], error=[%u].", WideToAnsi(path).c_str(),
          static_cast<unsigned>(platform::GetLastErrorCode()));
      return false;
    }
    if (done == 0) break;  // the file shrank while it was read: send what there is
    filled += done;
  }
  // Trims the buffer to the bytes actually read when the loop stopped early on a zero read.
  bytes->resize(filled);
  return true;
}
