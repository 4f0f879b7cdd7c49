#pragma once
// The "begin" download event that a task's first download raises.
#include <string>

#include "telemetry/download_event_record.h"

// The text between "://" and the next "/" (or the end); empty when the URL
// has no "://".
std::string UrlHostPart(const std::string& url);

// Kind label, state "begin", the URL's host part, the resume flag, times 1.
DownloadEventRecord BeginDownloadEvent(int kind, const std::string& url, bool resuming);
