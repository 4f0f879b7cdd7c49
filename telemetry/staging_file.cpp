#include "telemetry/staging_file.h"

#include <cjson/cJSON.h>

#include <algorithm>

#include "platform/files.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace kiv_analytics {
namespace {

// Far above what 100 records take; all that is ever read of the file.
constexpr uint64_t kMaxReadBytes = 4u << 20;

bool IsRecordLine(const std::string& line) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return false;
  cJSON* parsed = cJSON_ParseWithLength(line.data(), line.size());
  const bool isObject = parsed && cJSON_IsObject(parsed);
  cJSON_Delete(parsed);
  return isObject;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

StagingFile::StagingFile(std::string path) : path_(std::move(path)) {}

std::vector<std::string> StagingFile::TakeRecords(size_t maxLines) {
  std::vector<std::string> records;
  if (maxLines > 0) {
    for (auto& line : SplitLines(ReadTail())) {
      if (IsRecordLine(line)) records.push_back(std::move(line));
    }
    if (records.size() > maxLines) records.erase(records.begin(), records.end() - static_cast<ptrdiff_t>(maxLines));
  }
  Remove();
  return records;
}

bool StagingFile::Replace(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& record : records) text += record + "\n";
  const std::wstring path = Utf8ToWideStrict(path_);
  if (path.empty() || !Remove()) return false;
  // Created new: if someone put a file or link back in between, give up
  // rather than write through it.
  auto file =
      platform::OpenFile(path, platform::kAccessWrite, platform::kShareNone, platform::FileDisposition::kCreateNew);
  if (!file || !file->Append(text.data(), static_cast<uint32_t>(text.size()))) {
    Log(1, "[ERROR] analytics, staging file not written, records=[%u], path=[%s].",
        static_cast<unsigned>(records.size()), WideToAnsi(path).c_str());
    return false;
  }
  return true;
}

std::string StagingFile::ReadTail() {
  const std::wstring path = Utf8ToWideStrict(path_);
  // Not a plain file (a folder, a device, a pipe, a dangling link): nothing to read.
  if (path.empty() || !platform::FileExists(path)) return std::string();
  auto file =
      platform::OpenFile(path, platform::kAccessRead, platform::kShareRead, platform::FileDisposition::kOpenExisting);
  uint64_t size = 0;
  if (!file || !file->GetSize(&size)) return std::string();
  const uint64_t offset = size > kMaxReadBytes ? size - kMaxReadBytes : 0;
  std::string text(static_cast<size_t>(size - offset), '\0');
  uint32_t done = 0;
  if (!file->ReadAt(offset, text.data(), static_cast<uint32_t>(text.size()), &done)) return std::string();
  text.resize(done);
  if (offset > 0) {
    Log(2, "[WARN] analytics, staging file too large, size=[%llu], only its end is read.",
        static_cast<unsigned long long>(size));
    const size_t firstEnd = text.find('\n');  // the first line is cut: skip it
    text.erase(0, firstEnd == std::string::npos ? text.size() : firstEnd + 1);
  }
  return text;
}

bool StagingFile::Remove() {
  const std::wstring path = Utf8ToWideStrict(path_);
  if (path.empty()) return false;
  // Deleted first, asked after: a dangling link reads as missing but is removed.
  if (platform::DeleteFileAt(path) || platform::GetFileAttributesOf(path) == platform::kInvalidAttributes) {
    return true;
  }
  Log(1, "[ERROR] analytics, staging file not removed, path=[%s].", WideToAnsi(path).c_str());
  return false;
}

}  // namespace kiv_analytics
