/*
 * Computes a file's MD5 by streaming it through an OpenSSL digest context, and caches each package
 * name's size, write time and digest so an unchanged file is hashed only once. Describe checks the
 * cache under the mutex, hashes outside it, then stores the result under the lock again.
 */
#include "tools/kiv_platform/package_digests.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tools/kiv_platform/hex_text.h"

namespace kiv_platform {

std::string FileMd5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::string();
  // Reads in 64 KiB blocks; the final short read still reaches the digest through gcount.
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  }
  // End of file ends the loop by setting failbit, so only badbit is a read error.
  if (in.bad()) return std::string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::string();
  return HexLower(digest, length);
}

PackageFacts PackageDigests::Describe(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::path(folder_) / file;
  uint64_t size = fs::file_size(path, error);
  if (error) return PackageFacts();
  int64_t modified = fs::last_write_time(path, error).time_since_epoch().count();
  if (error) return PackageFacts();
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = cache_.find(file);
    // A hit needs both size and write time to match, so a file rewritten to the same size is
    // hashed again.
    if (found != cache_.end() && found->second.size == size && found->second.modified == modified) {
      return {true, size, found->second.md5};
    }
  }
  // Hashed outside the lock: another package may be described meanwhile.
  std::string md5 = FileMd5(path.string());
  if (md5.empty()) return PackageFacts();
  std::lock_guard<std::mutex> guard(lock_);
  cache_[file] = {size, modified, md5};
  return {true, size, md5};
}

}  // namespace kiv_platform
