#pragma once
// The file that keeps unsent records from one run to the next, one record
// (a JSON object) per line, oldest first. It lives in the user's temporary
// folder, where another program may have replaced it with anything: a huge
// file, garbage, a link to some other file. So it is read only when it is a
// plain file, only its last 4 MiB are read, every line must parse as a JSON
// object to be kept, and it is never truncated or written in place: it is
// deleted (which removes a link, never the file a link points to) and, to
// persist records, created afresh.
#include <cstddef>
#include <string>
#include <vector>

namespace kiv_analytics {

class StagingFile {
 public:
  // `path` is UTF-8.
  explicit StagingFile(std::string path);

  // The newest `maxLines` acceptable lines, in file order; the file is
  // removed whether or not any were read.
  std::vector<std::string> TakeRecords(size_t maxLines);
  // Replaces the file's content with the records, one per line ending in a
  // line feed. False (logged) when the file can not be made anew.
  bool Replace(const std::vector<std::string>& records);

 private:
  std::string ReadTail();
  bool Remove();

  std::string path_;
};

}  // namespace kiv_analytics
