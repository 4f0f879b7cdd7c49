#pragma once
// The download cache file: a package is downloaded into "<final path>.~P2S",
// created hidden at its full size T before the first byte arrives, written at
// random offsets by the range transfers, and renamed to the final path only
// after its size and MD5 passed. While ranges are outstanding a resume record
// (resume_record.h) sits past T, so a later download of the same URL into the
// same folder continues where this one stopped.
//
// CCacheFile holds the downloader's write handle and the file mutex that
// serialises every write. Operations that fail send event 13 (OnFileOpFailed)
// through the downloader and tell the status they stand for, as noted below;
// the file helpers are in file_helpers.h, the record writer in
// resume_record_writer.h, the last check and rename in verify_and_rename.h.
//
// Digest: while a fresh or resumed file is open, a hasher thread follows the
// writes and digests the file's bytes from offset 0 as soon as they are
// contiguous, reading them back from the file, so the MD5 check at the end
// has little or nothing left to read. The result is always the digest of
// the file's bytes as they are on disk; whenever the stream can not vouch
// for every byte (a failed write, a second write to the same bytes, another
// path) FileMd5 reads the whole file instead.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/download_status.h"
#include "engine/event_record.h"
#include "engine/file_helpers.h"
#include "engine/resume_record.h"
#include "engine/resume_record_writer.h"
#include "platform/files.h"

namespace ns_VYN {

class CStreamDigest;

class CCacheFile {
 public:
  // `events`: the downloader (events 11, 12, 13); not owned.
  explicit CCacheFile(IEventSender* events);
  // Waits for detached record writers and the hasher, closes the handle.
  ~CCacheFile();
  CCacheFile(const CCacheFile&) = delete;
  CCacheFile& operator=(const CCacheFile&) = delete;

  // Package size T: where the record starts. Set before any other call.
  void SetTotal(int64_t total);
  // Logs the text unchanged and keeps it upper-cased (it may hold several
  // digests; the file passes when its digest is any of them).
  void SetServerMd5(const std::string& text);
  const std::string& ServerMd5() const { return serverMd5_; }

  // Creates the hidden full-size file: kStatusSuccess, or kStatusDiskFull with
  // event 13 (3, error) when the disk is full, else kStatusFileFailed with
  // event 13 (1, error).
  DownloadStatus CreateTempFile(const std::wstring& path, int64_t size);
  // Opens the write handle (read/write access, shared read/write, existing
  // file): kStatusSuccess, or kStatusFileFailed with event 13 (1, error): the
  // attempt must end, for nothing it downloads could be written.
  DownloadStatus OpenTempFile(const std::wstring& path);
  // Closes the handle (writes that come later fail silently); idempotent.
  void CloseTempFile();
  // Deletes the temporary file of a failed attempt. The digest reader is
  // stopped and its handle closed first: on Windows a file still open
  // elsewhere only becomes "delete pending", and creating it again fails.
  bool DeleteTempFile(const std::wstring& path);

  // Positioned write under the file mutex; with `truncateAfter` the file ends
  // right after the written bytes. False (logged) on failure; silently false
  // when the handle is closed.
  bool WriteFileData(int64_t offset, int64_t count, const void* bytes, bool truncateAfter);
  // IFileWriter::Write: WriteFileData without truncation; `count` or 0.
  int64_t Write(int64_t offset, int64_t count, const void* bytes);
  // IFileWriter::Pace: holds a writer back while the streamed digest lags
  // far behind the writes (CStreamDigest::HoldBackWriter).
  void Pace();

  // Writes the record of `pairs` (from CollectResumePairs) at T and cuts the
  // file after it. No pairs: nothing is written, false.
  bool WriteCacheInfo(const std::vector<ResumePair>& pairs);
  // The same in the background, so the caller never waits for the file
  // mutex: one record writer thread per file takes the newest record handed
  // to it (an older record never replaces a newer one); the destructor lets
  // it finish what is pending and joins it, so no writer outlives the file.
  void WriteCacheInfoDetached(std::vector<ResumePair> pairs);
  // Reads the record of the closed file `path` for package size `total`.
  // True with at least one pair when the record is complete and valid; any
  // fault rejects it as a whole (logged) and the caller starts afresh.
  bool ReadCacheInfo(const std::wstring& path, int64_t total, std::map<int64_t, int64_t>* pairs);
  // Cuts the temporary file back to T (after every range succeeded); while
  // another process maps the file, logs its lockers and retries, up to 5
  // times one second apart.
  void RemoveCacheInfo();

  // Size of `path` equals T. Not equal and `report`: event 13 (4, last error),
  // logged.
  bool CheckFileSize(const std::wstring& path, bool report);
  // The file's MD5 against the expected text (false at once when that text
  // has fewer than 3 characters). `report`: event 11 with the digest, and
  // event 12 on a match. A mismatch is logged.
  bool CheckMd5(const std::wstring& path, bool report);
  // Upper-case MD5 of `path`: from the hasher when it vouches for the whole
  // file, else read from the file. Empty when the file can not be read.
  std::string FileMd5(const std::wstring& path);

  // Deletes any file at `finalPath`, renames the temporary file to it and
  // clears the hidden attribute; a file held by another process (a virus
  // scanner) is waited for a few seconds (RetryWhileHeld). Failure: logged,
  // event 13 (2, result of the rename).
  bool RenameToFinal(const std::wstring& tempPath, const std::wstring& finalPath);

 private:
  void StartDigest();
  void DropDigest();
  bool WriteRecordBytes(const std::string& bytes);

  IEventSender* events_;
  std::string serverMd5_;
  std::atomic<int64_t> total_{0};
  std::wstring path_;

  std::mutex fileMutex_;  // the handle, its position, every write
  std::unique_ptr<platform::File> file_;

  // What the next open may digest: bytes not yet in the file (whole file
  // after CreateTempFile, the record's pairs after ReadCacheInfo).
  std::map<int64_t, int64_t> missing_;
  bool missingKnown_ = false;
  // Shared with the writers that Pace holds back, so that it outlives them.
  std::shared_ptr<CStreamDigest> digest_;

  // Goes first in the destructor: pending records are written while the
  // file is still there.
  std::unique_ptr<CResumeRecordWriter> records_;
};

}  // namespace ns_VYN
