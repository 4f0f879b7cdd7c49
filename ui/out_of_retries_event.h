#pragma once
// The analytics event of a task whose download or installer failed with no
// retry left: "downloader_download" or "downloader_install" with the state
// "finish", the attempts made and the last code. Raised by the window's run
// and by kiv-install, which runs the same flow without the window.
#include <string>

class CAnalyticsEvents;
struct DownTask;

void TrackOutOfRetries(CAnalyticsEvents& events, const DownTask& task, int code, bool install, bool resumed);
