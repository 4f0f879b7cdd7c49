#include "engine/resume_record_writer.h"

#include "system/log.h"

namespace ns_VYN {

CResumeRecordWriter::CResumeRecordWriter(std::function<bool(const std::string&)> write) : write_(std::move(write)) {}

CResumeRecordWriter::~CResumeRecordWriter() {
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool CResumeRecordWriter::WriteLocked(const std::string& bytes) {
  if (write_(bytes)) return true;
  Log(1, "[ERROR] multi, write cache info failed! write count.");
  return false;
}

bool CResumeRecordWriter::Write(const std::vector<ResumePair>& pairs) {
  if (pairs.empty()) return false;
  std::lock_guard<std::mutex> lock(recordMutex_);
  writtenSerial_ = ++serial_;
  return WriteLocked(EncodeResumeRecord(pairs));
}

void CResumeRecordWriter::WriteDetached(std::vector<ResumePair> pairs) {
  if (pairs.empty()) return;
  auto record = std::make_unique<PendingRecord>();
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    record->serial = ++serial_;
  }
  record->bytes = EncodeResumeRecord(pairs);
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    pending_ = std::move(record);  // a newer record supersedes one not yet written
    if (!thread_.joinable()) thread_ = std::thread(&CResumeRecordWriter::Loop, this);
  }
  wake_.notify_one();
}

void CResumeRecordWriter::VoidPending() {
  std::lock_guard<std::mutex> lock(recordMutex_);
  writtenSerial_ = serial_;
}

// Writes pending records until the destructor stops it; what is pending
// when it stops is still written.
void CResumeRecordWriter::Loop() {
  std::unique_lock<std::mutex> lock(threadMutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_) return;
    std::unique_ptr<PendingRecord> record = std::move(pending_);
    lock.unlock();
    {
      std::lock_guard<std::mutex> hold(recordMutex_);
      if (record->serial > writtenSerial_) {
        writtenSerial_ = record->serial;
        WriteLocked(record->bytes);
      }
    }
    lock.lock();
  }
}

}  // namespace ns_VYN
