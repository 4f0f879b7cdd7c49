#include "telemetry/record_stager.h"

#include <exception>

#include "telemetry/analytics_diagnostics.h"
#include "telemetry/batch_encoding.h"

namespace kiv_analytics {

RecordStager::RecordStager(std::string stagingPath, std::vector<std::string> collectorUrls)
    : stagingFile_(std::move(stagingPath)), sender_(std::move(collectorUrls)) {}

void RecordStager::SetCookie(std::string cookie) {
  std::lock_guard<std::mutex> lock(queueLock_);
  cookie_ = std::move(cookie);
}
void RecordStager::SetDebugTraces(bool on) { debugTraces_ = on; }

void RecordStager::Stage(std::string record) {
  if (debugTraces_) Diagnose("add record:" + QuotedForDiagnostics(record));
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.push_back(std::move(record));
  if (queue_.size() > kMaxRecords) {
    if (debugTraces_) Diagnose("record is full, delete record");
    queue_.pop_front();
  }
}

void RecordStager::LoadStagingFile() {
  std::lock_guard<std::mutex> lock(queueLock_);
  LoadStagingFileLocked();
}

void RecordStager::LoadStagingFileLocked() {
  if (!loadPending_) return;
  const size_t room = queue_.size() < kMaxRecords ? kMaxRecords - queue_.size() : 0;
  std::vector<std::string> older = stagingFile_.TakeRecords(room);
  queue_.insert(queue_.begin(), older.begin(), older.end());
  loadPending_ = false;
}

bool RecordStager::SendBatch() {
  LoadStagingFile();
  std::lock_guard<std::mutex> flush(flushLock_);
  std::vector<std::string> batch = TakeBatch();
  if (batch.empty()) return true;
  try {
    if (EncodeAndSend(batch)) return true;
    PutBack(batch);
    return false;
  } catch (const std::exception& error) {  // memory exhaustion: the batch is dropped
    Diagnose(std::string("Exception when flush failed: (") + error.what() + ") ");
    return false;
  }
}

std::vector<std::string> RecordStager::TakeBatch() {
  std::lock_guard<std::mutex> lock(queueLock_);
  const size_t count = std::min(queue_.size(), kBatchRecords);
  std::vector<std::string> batch(std::make_move_iterator(queue_.begin()),
                                 std::make_move_iterator(queue_.begin() + static_cast<ptrdiff_t>(count)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(count));
  return batch;
}

bool RecordStager::EncodeAndSend(const std::vector<std::string>& batch) {
  std::string json = "[";
  for (size_t i = 0; i < batch.size(); ++i) json += (i ? "," : "") + batch[i];
  json += "]";
  if (debugTraces_) Diagnose("flush record : " + QuotedForDiagnostics(json));
  std::string form;
  if (!EncodeBatchForm(json, &form)) return false;
  std::vector<std::string> headers;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (!cookie_.empty()) headers.push_back("Cookie: " + cookie_);
  }
  return sender_.Send(form, headers);
}

// Back at the front, as many as fit, the newest of the batch when not all
// do; records staged during the send keep their places behind them.
void RecordStager::PutBack(const std::vector<std::string>& batch) {
  std::lock_guard<std::mutex> lock(queueLock_);
  const size_t room = queue_.size() < kMaxRecords ? kMaxRecords - queue_.size() : 0;
  const size_t count = std::min(room, batch.size());
  queue_.insert(queue_.begin(), batch.end() - static_cast<ptrdiff_t>(count), batch.end());
}

bool RecordStager::HasQueuedRecords() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return !queue_.empty();
}

std::vector<std::string> RecordStager::QueuedRecords() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return std::vector<std::string>(queue_.begin(), queue_.end());
}

void RecordStager::PersistQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  LoadStagingFileLocked();
  stagingFile_.Replace(std::vector<std::string>(queue_.begin(), queue_.end()));
}

}  // namespace kiv_analytics
