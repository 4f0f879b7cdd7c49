#include "manager/download_begin_event.h"

#include "manager/down_task.h"

std::string UrlHostPart(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::string();
  const size_t start = scheme + 3;
  const size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

DownloadEventRecord BeginDownloadEvent(int kind, const std::string& url, bool resuming) {
  DownloadEventRecord record;
  record.type = KindLabel(kind);
  record.state = "begin";
  record.domain = UrlHostPart(url);
  record.resumedown = resuming ? 1 : 0;
  record.times = 1;
  return record;
}
