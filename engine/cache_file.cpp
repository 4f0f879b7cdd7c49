/*
 * Implements the cache file on platform file handles: creating and opening the temporary file,
 * positioned writes, the resume record past the package size, the size and MD5 checks and the
 * final rename. The handle, path and digest pointer are guarded by fileMutex_, since the record
 * writer calls WriteRecordBytes from its own thread and Pace is called by writers. missing_ and
 * missingKnown_ carry what CreateTempFile or ReadCacheInfo learned to the next OpenTempFile, which
 * hands it to a new CStreamDigest once and clears the flag.
 */
#include "engine/cache_file.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <thread>
#include <vector>

#include "engine/stream_digest.h"
#include "platform/win_error.h"
#include "system/held_files.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace ns_VYN {
namespace {

using platform::FileDisposition;

// WriteAt takes a 32-bit count, so larger writes are split: 3 GiB goes out as three 1 GiB pieces.
constexpr uint32_t kLargestWrite = 1u << 30;        // one WriteAt call moves at most this
// A record tail longer than this is rejected in ReadCacheInfo without being read.
constexpr int64_t kLargestRecord = 16 * 65536 + 8;  // far more pairs than a download ever has
constexpr int kRemoveRecordTries = 5;

std::string Ansi(const std::wstring& path) { return WideToAnsi(path); }

// Each char is widened through unsigned char before toupper, which is undefined for negative
// values other than EOF.
std::string Upper(std::string text) {
  for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The record writer holds a callback into this object, which is why the destructor resets it
// before the handle and digest go away.
CCacheFile::CCacheFile(IEventSender* events)
    : events_(events), records_(std::make_unique<CResumeRecordWriter>([this](const std::string& bytes) {
        return WriteRecordBytes(bytes);
      })) {}

CCacheFile::~CCacheFile() {
  records_.reset();  // writes what is pending, joins its thread
  CloseTempFile();
  DropDigest();
}

void CCacheFile::SetTotal(int64_t total) { total_ = total; }

void CCacheFile::SetServerMd5(const std::string& text) {
  Log(3, "[INFO] multi, set server md5=[%s].", text.c_str());
  // Upper-cased so that CheckMd5 can find FileMd5's upper-case digest in it by substring search.
  serverMd5_ = Upper(text);
}

DownloadStatus CCacheFile::CreateTempFile(const std::wstring& path, int64_t size) {
  uint32_t error = 0;
  int result = CreateNullFile(path, &error, size);
  Log(3, "[INFO] multi, create tmp file=[%s], ret=[%d][%u].", Ansi(path).c_str(), result, error);
  if (result == kNullFileCreated) {
    platform::SetFileAttributesOf(path, platform::kAttrHidden);
    // A fresh file lacks every byte: one pair starting at 0; with size 0 missingKnown_ stays false
    // and no digest is started.
    missing_ = {{0, size - 1}};
    missingKnown_ = size > 0;
    return kStatusSuccess;
  }
  // Any failure leaves nothing for the next open to digest.
  missingKnown_ = false;
  if (result == kNullFileNoSpace) {
    Log(1, "[ERROR] multi, disk space not enough!");
    events_->SendEvent(kEventFileOpFailed, 0, 3, int(error));
    return kStatusDiskFull;
  }
  Log(1, "[ERROR] multi, create null file failed!");
  events_->SendEvent(kEventFileOpFailed, 0, 1, int(error));
  return kStatusFileFailed;
}

DownloadStatus CCacheFile::OpenTempFile(const std::wstring& path) {
  // Any handle already held is closed, and its pending records voided, before the new one is
  // opened.
  CloseTempFile();
  auto file = platform::OpenFile(path, platform::kAccessRead | platform::kAccessWrite,
                                 platform::kShareRead | platform::kShareWrite, FileDisposition::kOpenExisting);
  if (!file) {
    uint32_t error = platform::GetLastErrorCode();
    Log(1, "[ERROR] multi, open tmp file=[%s] failed! err=[%u].", Ansi(path).c_str(), error);
    events_->SendEvent(kEventFileOpFailed, 0, 1, int(error));
    missingKnown_ = false;
    return kStatusFileFailed;
  }
  {
    // Handle and path are set under the mutex because WriteRecordBytes and Pace read them from
    // other threads.
    std::lock_guard<std::mutex> lock(fileMutex_);
    file_ = std::move(file);
    path_ = path;
  }
  // Starts a digest only when CreateTempFile or ReadCacheInfo said what is missing; otherwise
  // FileMd5 reads the whole file at the end.
  StartDigest();
  return kStatusSuccess;
}

void CCacheFile::StartDigest() {
  DropDigest();
  if (!missingKnown_) return;
  // Cleared so that a later open without new knowledge starts no digest from stale ranges.
  missingKnown_ = false;
  // Built outside the lock; only the pointer assignment is guarded.
  auto digest = std::make_shared<CStreamDigest>(path_, total_.load(), missing_);
  std::lock_guard<std::mutex> lock(fileMutex_);
  digest_ = std::move(digest);
}

void CCacheFile::DropDigest() {
  // Swapped out under the lock and stopped after it is released, so Stop runs without fileMutex_
  // held.
  std::shared_ptr<CStreamDigest> dropped;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    dropped.swap(digest_);
  }
  // A writer held back by Pace may keep the object a moment longer, but
  // not its reader: that stops (and closes its handle) here.
  if (dropped) dropped->Stop();
}

void CCacheFile::CloseTempFile() {
  if (records_) records_->VoidPending();  // records still on their way belong to the closed file
  std::lock_guard<std::mutex> lock(fileMutex_);
  file_.reset();
  // The digest is sealed, not dropped: FileMd5 may still take its result once the handle is
  // closed.
  if (digest_) digest_->Seal();
}

bool CCacheFile::DeleteTempFile(const std::wstring& path) {
  CloseTempFile();
  DropDigest();
  return platform::DeleteFileAt(path);
}

bool CCacheFile::WriteFileData(int64_t offset, int64_t count, const void* bytes, bool truncateAfter) {
  std::lock_guard<std::mutex> lock(fileMutex_);
  // A closed handle fails without logging, so writes that come after CloseTempFile stay quiet.
  if (!file_) return false;
  if (offset < 0) {
    Log(1, "[ERROR] multi, write file data failed! seek failed, err=[%u].", platform::kErrorNegativeSeek);
    return false;
  }
  for (int64_t done = 0; done < count;) {
    // Each piece is at most kLargestWrite; a short write counts as a failure of the whole call.
    uint32_t piece = uint32_t(std::min<int64_t>(count - done, kLargestWrite)), written = 0;
    if (!file_->WriteAt(uint64_t(offset + done), static_cast<const char*>(bytes) + done, piece, &written) ||
        written != piece) {
      Log(1, "[ERROR] multi, write file data failed! write size=[%d], err=[%u].", int(count),
          platform::GetLastErrorCode());
      return false;
    }
    done += piece;
  }
  // A failed truncation is only logged; the written bytes still count as done.
  if (truncateAfter && !file_->SetSize(uint64_t(offset + count))) {
    Log(1, "[ERROR] multi, write file data failed! set end, err=[%u].", platform::GetLastErrorCode());
  }
  // The digest learns of the write only after every piece succeeded, while the mutex is still
  // held.
  if (digest_) digest_->Written(offset, count);
  return true;
}

int64_t CCacheFile::Write(int64_t offset, int64_t count, const void* bytes) {
  // A zero or negative count or null bytes write nothing and report 0.
  if (count <= 0 || !bytes) return 0;
  return WriteFileData(offset, count, bytes, false) ? count : 0;
}

void CCacheFile::Pace() {
  std::shared_ptr<CStreamDigest> digest;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (file_) digest = digest_;  // a closed file takes no more writes to pace
  }
  // Waits after the lock is released, so holding back one writer never holds the file mutex.
  if (digest) digest->HoldBackWriter();
}

bool CCacheFile::WriteRecordBytes(const std::string& bytes) {
  // The record always starts at T and the file is cut after it, so a shorter record leaves no
  // older bytes behind.
  const int64_t total = total_.load();
  if (WriteFileData(total, int64_t(bytes.size()), bytes.data(), true)) return true;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    // An open handle that failed, or no path yet, is a real failure; only a closed handle with a
    // known path gets the fallback below.
    if (file_ || path_.empty()) return false;
  }
  // The attempt's handle is closed already (a cancelled attempt writes its
  // last record after closing it): write through a handle of our own.
  auto file = platform::OpenFile(path_, platform::kAccessWrite, platform::kShareRead | platform::kShareWrite,
                                 FileDisposition::kOpenExisting);
  uint32_t written = 0;
  return file && file->WriteAt(uint64_t(total), bytes.data(), uint32_t(bytes.size()), &written) &&
         written == bytes.size() && file->SetSize(uint64_t(total) + bytes.size());
}

bool CCacheFile::WriteCacheInfo(const std::vector<ResumePair>& pairs) { return records_->Write(pairs); }

void CCacheFile::WriteCacheInfoDetached(std::vector<ResumePair> pairs) { records_->WriteDetached(std::move(pairs)); }

bool CCacheFile::ReadCacheInfo(const std::wstring& path, int64_t total, std::map<int64_t, int64_t>* pairs) {
  pairs->clear();
  // Cleared first so that a rejected record leaves nothing for the next open to digest.
  missingKnown_ = false;
  auto file = platform::OpenFile(path, platform::kAccessRead, platform::kShareRead, FileDisposition::kOpenExisting);
  uint64_t size = 0;
  // The file must be longer than T to hold a record: with T = 1000 and size 1000 there is none.
  if (!file || !file->GetSize(&size) || total <= 0 || int64_t(size) <= total) return false;
  const int64_t tailSize = int64_t(size) - total;
  // The buffer is capped, and an oversized tail fails the first test below before any read: a 2
  // MiB tail allocates at most kLargestRecord bytes.
  std::string tail(size_t(std::min(tailSize, kLargestRecord)), '\0');
  uint32_t done = 0;
  bool valid = tailSize <= kLargestRecord && file->ReadAt(uint64_t(total), tail.data(), uint32_t(tail.size()), &done) &&
               done == tail.size() &&
               ParseResumeRecord(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), total, pairs);
  if (!valid) {
    Log(2, "[WARN] multi, cache info of file=[%s] is not valid, size=[%lld], total=[%lld].", Ansi(path).c_str(),
        (long long)size, (long long)total);
    return false;
  }
  // Only a valid record sets T and the missing ranges that the next OpenTempFile will digest.
  total_ = total;
  missing_ = *pairs;
  missingKnown_ = true;
  return true;
}

void CCacheFile::RemoveCacheInfo() {
  for (int attempt = 0; attempt < kRemoveRecordTries; ++attempt) {
    auto file = platform::OpenFile(path_, platform::kAccessRead | platform::kAccessWrite,
                                   platform::kShareRead | platform::kShareWrite, FileDisposition::kOpenExisting);
    // An error of 0 means the file was cut back to T; the handle is closed before deciding, so
    // each retry opens it anew.
    uint32_t error = file && file->SetSize(uint64_t(total_.load())) ? 0 : platform::GetLastErrorCode();
    file.reset();
    if (error == 0) return;
    Log(1, "[ERROR] multi, remove cache info failed! err=[%u].", error);
    // Only a mapped-file refusal is retried; any other error gives up after one log line, and the
    // fifth failure ends the loop silently.
    if (error != platform::kErrorUserMappedFile) return;
    LogFileLockers(path_);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

bool CCacheFile::CheckFileSize(const std::wstring& path, bool report) {
  const int64_t size = GetLocalFileSize(path);
  // Only exact equality with T passes.
  if (size == total_.load()) return true;
  if (report) {
    events_->SendEvent(kEventFileOpFailed, 0, 4, int(platform::GetLastErrorCode()));
    Log(1, "[ERROR] multi, check file size failed! local_size=[%lld], dst_size=[%lld]", (long long)size,
        (long long)total_.load());
  }
  return false;
}

std::string CCacheFile::FileMd5(const std::wstring& path) {
  bool closed = false;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    closed = !file_;  // with the handle open, writes may still come
  }
  // The streamed digest is used only once the handle is closed and only for the path it followed;
  // an empty result means it can not vouch for every byte.
  if (closed && digest_ && digest_->Path() == path) {
    digest_->Seal();
    std::string streamed = digest_->Result();
    if (!streamed.empty()) return streamed;
  }
  return FileMd5Of(path);
}

bool CCacheFile::CheckMd5(const std::wstring& path, bool report) {
  // Shorter texts are taken as no expected digest and fail without hashing.
  if (serverMd5_.size() < 3) return false;
  const std::string md5 = FileMd5(path);
  // The event carries a pointer into md5's buffer, which lives only until this function returns.
  if (report) events_->SendEvent(kEventFileMd5, reinterpret_cast<intptr_t>(md5.c_str()), 0, 0);
  // A substring search, so a text listing several digests passes when any of them matches; an
  // empty digest never passes.
  if (!md5.empty() && serverMd5_.find(md5) != std::string::npos) {
    Log(3, "[INFO] multi, check md5 ok.");
    if (report) events_->SendEvent(kEventMd5Match, 0, 0, 0);
    return true;
  }
  Log(1, "[ERROR] multi, check md5 failed!");
  return false;
}

bool CCacheFile::RenameToFinal(const std::wstring& tempPath, const std::wstring& finalPath) {
  // A scanner reading the fresh package (or the older one at the final
  // path) holds the name for a few seconds: both steps wait for it.
  if (platform::FileExists(finalPath)) {
    // The delete's result is not checked; the move below decides success.
    RetryWhileHeld(finalPath, HeldFileCall::kNameChange, [&] { return platform::DeleteFileAt(finalPath); });
  }
  if (RetryWhileHeld(tempPath, HeldFileCall::kNameChange,
                     [&] { return platform::MoveFileTo(tempPath, finalPath, false); })) {
    // Clears the hidden attribute that CreateTempFile set.
    platform::SetFileAttributesOf(finalPath, platform::kAttrNormal);
    return true;
  }
  uint32_t result = platform::GetLastErrorCode();
  if (result == 0) result = platform::kErrorAccessDenied;  // a failed rename never reports success
  Log(1, "[ERROR] multi, revert file name failed! error=[%u].", result);
  events_->SendEvent(kEventFileOpFailed, 0, 2, int(result));
  return false;
}

}  // namespace ns_VYN
