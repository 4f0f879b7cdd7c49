#pragma once
// Writes the resume records of one temporary file, now or in the background.
// Records carry serial numbers, so an older record never replaces a newer
// one, whichever thread gets to the file first; records handed out before
// the file's handle was closed are void (the attempt has moved on).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/resume_record.h"

namespace ns_VYN {

class CResumeRecordWriter {
 public:
  // `write` puts a record's bytes at the end of the file (at T, cutting the
  // file after them); false when it could not.
  explicit CResumeRecordWriter(std::function<bool(const std::string&)> write);
  // Writes what is pending, then joins the background thread.
  ~CResumeRecordWriter();
  CResumeRecordWriter(const CResumeRecordWriter&) = delete;
  CResumeRecordWriter& operator=(const CResumeRecordWriter&) = delete;

  // Writes the record of `pairs` on the caller's thread. No pairs: nothing
  // is written, false.
  bool Write(const std::vector<ResumePair>& pairs);
  // The same on the writer thread (started on first use), so the caller
  // never waits for the file: it takes the newest record handed to it.
  void WriteDetached(std::vector<ResumePair> pairs);
  // Records handed out so far are not written any more.
  void VoidPending();

 private:
  void Loop();
  bool WriteLocked(const std::string& bytes);  // recordMutex_ held

  std::function<bool(const std::string&)> write_;
  struct PendingRecord {
    uint64_t serial = 0;
    std::string bytes;
  };
  std::mutex threadMutex_;  // the pending record and the thread's life
  std::condition_variable wake_;
  std::unique_ptr<PendingRecord> pending_;
  bool stop_ = false;
  std::thread thread_;
  std::mutex recordMutex_;      // orders writers
  uint64_t serial_ = 0;         // serial of the newest record handed out
  uint64_t writtenSerial_ = 0;  // newest record written, or the last one voided
};

}  // namespace ns_VYN
