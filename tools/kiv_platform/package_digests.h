#pragma once
// Size and MD5 digest of the package files that the runtime configuration
// answer names, computed from the files themselves and kept while a file's
// size and modification time stay the same (packages are large; answers are
// asked for on every installer run).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kiv_platform {

struct PackageFacts {
  bool present = false;
  uint64_t size = 0;
  std::string md5;  // lower-case hexadecimal
};

class PackageDigests {
 public:
  explicit PackageDigests(std::string folder) : folder_(std::move(folder)) {}
  // The facts of `file` (a plain name inside the folder); not present when
  // it can not be read.
  PackageFacts Describe(const std::string& file);
  const std::string& Folder() const { return folder_; }

 private:
  struct Cached {
    uint64_t size = 0;
    int64_t modified = 0;
    std::string md5;
  };
  const std::string folder_;
  std::mutex lock_;
  std::map<std::string, Cached> cache_;  // guarded by lock_
};

// MD5 of a whole file as lower-case hexadecimal; empty when it can not be read.
std::string FileMd5(const std::string& path);

}  // namespace kiv_platform
