#pragma once
// The MD5 of a file that is being written at random offsets, computed while
// it is written: a thread digests the file's bytes from offset 0 as soon as
// they are contiguous, reading them back from the file (they are still in
// the system's file cache), so the digest is nearly done when the last byte
// lands. It vouches for the file only when every byte of [0, total) was
// either present from the start or written exactly once, and all were read.
//
// On a link faster than the digest (loopback, a LAN) the writers would take
// the processors and leave nearly all of the digest for after the last
// byte; HoldBackWriter keeps them within a lead of it, so the digest runs
// alongside the transfer and reads what is still in the file cache.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/md5.h"

namespace ns_VYN {

// How far writers may run ahead of the digest (HoldBackWriter).
struct DigestPacing {
  int64_t lead = 64 << 20;                     // bytes ready for the digest before a writer is held
  std::chrono::milliseconds longestHold{250};  // a writer is never held longer per call
};

class CStreamDigest {
 public:
  // `missing`: first -> last (inclusive) of the bytes not yet in the file;
  // everything else of [0, total) is already there.
  CStreamDigest(std::wstring path, int64_t total, const std::map<int64_t, int64_t>& missing, DigestPacing pacing = {});
  ~CStreamDigest();  // Stop
  CStreamDigest(const CStreamDigest&) = delete;
  CStreamDigest& operator=(const CStreamDigest&) = delete;

  // Bytes [offset, offset + count) are in the file now. Bytes past total
  // (the resume record) are ignored; a second write to the same bytes voids
  // the digest.
  void Written(int64_t offset, int64_t count);
  // Holds the calling writer back while the bytes ready for the digest run
  // more than the pacing's lead ahead of it: until they are down to half
  // of that, the reader has stopped, or the longest hold has passed (a
  // writer is never held for long, whatever the reader meets). Bytes that
  // wait for a hole before them are not ready: they never hold anyone.
  // Call it with no lock held.
  void HoldBackWriter();
  // Bytes digested so far, from offset 0.
  int64_t Digested();
  // No more writes will come: the thread ends once it has read what it can.
  void Seal();
  // Stops the reader and waits for it, so that its handle is closed.
  void Stop();
  // After Seal: waits for the thread and gives the upper-case digest of the
  // whole file, or empty when it can not vouch for it.
  std::string Result();
  const std::wstring& Path() const { return path_; }

 private:
  void Run();  // Read, then tells held writers that the reader has stopped
  void Read();
  int64_t ContiguousEndLocked() const;  // end (exclusive) of the present bytes from hashed_

  const std::wstring path_;
  const int64_t total_;
  const DigestPacing pacing_;
  std::mutex mutex_;
  std::condition_variable changed_;     // to the reader: bytes written, sealed, stopping
  std::condition_variable progressed_;  // to held writers: bytes read, reader stopped
  std::map<int64_t, int64_t> present_;  // start -> end (exclusive), merged
  int64_t hashed_ = 0;                  // written by the thread, read under mutex_
  bool sealed_ = false;
  bool stopping_ = false;
  bool void_ = false;
  bool reading_ = true;  // the reader thread has not ended
  std::string result_;   // the finished digest, once taken
  Md5 md5_;
  std::thread thread_;
};

}  // namespace ns_VYN
