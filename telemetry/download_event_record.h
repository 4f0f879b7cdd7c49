#pragma once
// What the caller knows about one download when it raises the
// "downloader_download" event; numbers are 0 and texts empty unless set.
#include <string>

struct DownloadEventRecord {
  std::string type;    // "product", "donet" or "depend"
  std::string state;   // "begin" or "finish"
  int times = 0;       // attempt number, 1 for the first
  int resumedown = 0;  // 1 when the run resumes an earlier download
  std::string domain;  // host part of the download URL
  int speed = 0;       // bytes per second over the download
  int duration = 0;    // seconds from start to end
  int error_code = 0;  // the engine's result code, 0 on success
  int thread = 0;      // range threads used
  int buffer = 0;      // range buffer size in bytes
};
