#include "ui/toolkit/skin_archive.h"

#include <minizip/unzip.h>

#include <cstring>

#include "platform/resources.h"
#include "system/log.h"

namespace toolkit {
namespace {

constexpr int kSkinResourceId = 133;

// minizip reads through these callbacks from a string in memory; the
// "file name" minizip passes to open is the stream itself.
struct MemoryStream {
  const std::string* bytes;
  ZPOS64_T position = 0;
};

voidpf OpenStream(voidpf, const void* stream, int) { return const_cast<void*>(stream); }

uLong ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  if (s->position >= s->bytes->size()) return 0;
  uLong count = static_cast<uLong>(std::min<ZPOS64_T>(size, s->bytes->size() - s->position));
  std::memcpy(buffer, s->bytes->data() + s->position, count);
  s->position += count;
  return count;
}

uLong WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->position
                                                     : s->bytes->size();
  if (offset > s->bytes->size() - base) return -1;
  s->position = base + offset;
  return 0;
}

int CloseStream(voidpf, voidpf) { return 0; }
int StreamError(voidpf, voidpf) { return 0; }

// Opens the archive in `stream`; nullptr when it is not one.
unzFile OpenArchive(MemoryStream* stream) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  return unzOpen2_64(stream, &functions);
}

constexpr int kCaseInsensitive = 2;

std::optional<std::string> ReadCurrent(unzFile archive, const std::string& name) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  if (info.uncompressed_size > SkinArchive::kMaxFileBytes) {
    Log(2, "[WARN] skin, file %s too large: %llu bytes.", name.c_str(),
        static_cast<unsigned long long>(info.uncompressed_size));
    return std::nullopt;
  }
  if (unzOpenCurrentFile(archive) != UNZ_OK) return std::nullopt;
  std::string content;
  char buffer[16384];
  int n;
  while ((n = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > info.uncompressed_size) break;  // lies about its size
  }
  // Closing checks the CRC of a file read to its end.
  bool ok = n == 0 && unzCloseCurrentFile(archive) == UNZ_OK && content.size() == info.uncompressed_size;
  if (n != 0) unzCloseCurrentFile(archive);
  if (!ok) {
    Log(1, "[ERROR] skin, file %s is damaged.", name.c_str());
    return std::nullopt;
  }
  return content;
}

}  // namespace

bool SkinArchive::Open(std::string bytes) {
  bytes_ = std::move(bytes);
  MemoryStream stream{&bytes_};
  unzFile archive = OpenArchive(&stream);
  open_ = archive != nullptr;
  if (archive) unzClose(archive);
  if (!open_) Log(1, "[ERROR] skin, not a zip archive (%u bytes).", static_cast<unsigned>(bytes_.size()));
  return open_;
}

bool SkinArchive::OpenResource() {
  std::optional<std::string> bytes = platform::FindResourceData("ZIPRES", kSkinResourceId);
  if (!bytes) {
    Log(1, "[ERROR] skin, resource ZIPRES %d is missing.", kSkinResourceId);
    open_ = false;
    return false;
  }
  return Open(std::move(*bytes));
}

std::optional<std::string> SkinArchive::Read(const std::string& name) const {
  if (!open_) return std::nullopt;
  MemoryStream stream{&bytes_};
  unzFile archive = OpenArchive(&stream);
  if (!archive) return std::nullopt;
  std::optional<std::string> content;
  if (unzLocateFile(archive, name.c_str(), kCaseInsensitive) == UNZ_OK) {
    content = ReadCurrent(archive, name);
  } else {
    Log(2, "[WARN] skin, no file %s.", name.c_str());
  }
  unzClose(archive);
  return content;
}

}  // namespace toolkit
