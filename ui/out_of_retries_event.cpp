#include "ui/out_of_retries_event.h"

#include "manager/down_task.h"
#include "manager/download_begin_event.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"

void TrackOutOfRetries(CAnalyticsEvents& events, const DownTask& task, int code, bool install, bool resumed) {
  if (install) {
    events.TrackInstall(KindLabel(task.kind), "finish", task.installRetryCount + 1, 0, 0, code);
    return;
  }
  DownloadEventRecord download = BeginDownloadEvent(task.kind, WideToAnsi(task.url), resumed);
  download.state = "finish";
  download.times = task.downloadRetryCount + 1;
  download.error_code = code;
  events.TrackDownload(download);
}
