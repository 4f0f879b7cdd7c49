#pragma once
// The window skin: a zip archive of XML layouts and images, read from memory
// (the executable's resource "ZIPRES" 133, or any bytes a test gives).
#include <optional>
#include <string>

namespace toolkit {

class SkinArchive {
 public:
  // Takes the archive's bytes; false (and the archive stays closed) when they
  // are not a readable zip archive.
  bool Open(std::string bytes);
  // The resource "ZIPRES" 133 of the running executable.
  bool OpenResource();
  bool IsOpen() const { return open_; }

  // The content of the file of that name (case-insensitive, "/" separated);
  // nullopt when the archive has no such file, it is damaged, or it would
  // unpack to more than kMaxFileBytes.
  std::optional<std::string> Read(const std::string& name) const;

  static constexpr unsigned long kMaxFileBytes = 16 << 20;

 private:
  std::string bytes_;
  bool open_ = false;
};

}  // namespace toolkit
