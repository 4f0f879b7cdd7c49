// CMultiDownloader: the attempt's ranges, the 200 ms watch loop, splits,
// re-requests and progress.
#include <curl/curl.h>

#include <chrono>
#include <thread>

#include "engine/download_status.h"
#include "engine/multi_downloader.h"
#include "engine/range_transfer.h"
#include "engine/url_parts.h"
#include "platform/system_info.h"
#include "system/log.h"

namespace ns_VYN {
namespace {

constexpr auto kWatchInterval = std::chrono::milliseconds(200);
// Ended ranges dealt with per pass of the watch loop.
constexpr size_t kEndedPerPass = 3;
// The least time between two requests for the rest of a range that fails at once.
constexpr auto kAskAgainGap = std::chrono::seconds(1);

// A captive network's block page, reached by a redirect: range requests
// make no sense through it.
bool IsLocalBlockPage(const std::string& effectiveUrl) {
  UrlParts parts;
  if (!SplitUrl(effectiveUrl, &parts)) return false;
  std::string rest = parts.host + parts.path;
  bool localHost = rest.rfind("10.", 0) == 0 || rest.rfind("192.", 0) == 0 || rest.rfind("172.", 0) == 0;
  return localHost && rest.find("disable.htm") != std::string::npos;
}

}  // namespace

int64_t CMultiDownloader::GetDownloaded(bool withCached) {
  if (withCached && complete_) return total_;
  std::lock_guard<std::mutex> lock(rangesMutex_);
  int64_t sum = (withCached ? cached_.load() : 0) + retiredReceived_;
  for (const auto& range : ranges_) sum += range->GetReceived();
  return sum;
}

size_t CMultiDownloader::GetRangeCount() {
  std::lock_guard<std::mutex> lock(rangesMutex_);
  return ranges_.size();
}

// Runs until no range is active and every ended range has been dealt with.
// Passes follow each other every 200 ms while ranges run; once none runs,
// the ended ones left over (at most 3 are dealt with per pass) are dealt
// with at once, for nothing is left to wait for. The wait before a pass
// ends early when every range that was running has ended meanwhile (unless
// a failed range waits to be asked again): the download's end is not held
// back by the interval.
void CMultiDownloader::WatchRanges() {
  attemptLost_ = false;
  uint64_t awaitedEnds = 0;
  for (bool more = true, wait = true; more;) {
    if (wait) rangeEnds_.WaitUntil(awaitedEnds, kWatchInterval);
    ProgressTick();
    std::vector<CRangeTransfer*> ended;
    int active = 0;
    bool waiting = false;  // a failed range waits before its rest is asked again
    // Counted before the ranges are: a range that ends in between only
    // makes the next wait shorter.
    const uint64_t endsBefore = rangeEnds_.Count();
    {
      std::lock_guard<std::mutex> lock(rangesMutex_);
      for (auto& range : ranges_) {
        if (!IsFinalRangeState(range->State())) {
          ++active;
        } else if (!range->Handled() && ended.size() < kEndedPerPass) {
          if (WaitsBeforeAskingAgain(*range)) {
            waiting = true;
            continue;
          }
          range->SetHandled(true);
          ended.push_back(range.get());
        }
      }
    }
    more = active > 0 || !ended.empty() || waiting;
    wait = active > 0 || waiting;
    for (CRangeTransfer* range : ended) {
      if (HandleEndedRange(range, &active)) status_ = kStatusSuccess;  // being dealt with
    }
    RetireEndedRanges();
    awaitedEnds = waiting ? UINT64_MAX : endsBefore + static_cast<uint64_t>(active);
  }
  // Whatever is still missing makes the attempt fail: a pre-allocated file
  // always has the right size, so a hole would reach the digest check (and
  // pass it when no digest is expected). A cancelled download ends as
  // cancelled whatever else its ranges met, so that its file is kept.
  if (!AllRangesComplete()) {
    if (cancelled_) {
      status_ = kStatusCancelled;
    } else if (status_ == kStatusSuccess) {
      status_ = kStatusReceiveFailed;
    }
  }
}

RangeEnd CMultiDownloader::EndOf(const CRangeTransfer& range) {
  RangeEnd end;
  end.state = range.State();
  end.curlCode = range.GetCurlCode();
  end.httpCode = range.GetHttpCode();
  end.rangeIgnored = range.RangeIgnored();
  end.blockPage = IsLocalBlockPage(range.GetEffectiveUrl());
  end.cancelled = cancelled_;
  end.rangeMode = rangeMode_;
  return end;
}

// A range that failed at once (an error page, a refused connection) would
// fail as fast again: its rest is asked for no sooner than a second after
// it started, so that an endless failure costs a request a second per range.
bool CMultiDownloader::WaitsBeforeAskingAgain(const CRangeTransfer& range) {
  if (range.State() != kRangeFailed || attemptLost_) return false;
  if (std::chrono::steady_clock::now() - range.StartedAt() >= kAskAgainGap) return false;
  return ClassifyRangeEnd(EndOf(range)).action == RangeAction::kRequestRest;
}

// Maps the range's ending to the status, and splits, re-requests or ends the
// attempt as its verdict says; true when a new range took over the work.
bool CMultiDownloader::HandleEndedRange(CRangeTransfer* range, int* active) {
  RangeEnd end = EndOf(*range);
  std::string elsewhere;
  if (IsClientError(end.httpCode) && range->State() == kRangeFailed) {
    refusedIps_.insert(range->GetIp());
    elsewhere = addresses_.PickIpOtherThan(refusedIps_);
    end.otherAddress = !elsewhere.empty();
  }
  const RangeVerdict verdict = ClassifyRangeEnd(end);
  if (verdict.curlError) {
    Log(1, "[ERROR] multi, curl_error=[%d][%s].", end.curlCode,
        curl_easy_strerror(static_cast<CURLcode>(end.curlCode)));
  }
  if (verdict.status) status_ = *verdict.status;
  if (verdict.rangeModeOff) rangeMode_ = false;
  if (attemptLost_) return false;  // nothing more is asked for

  switch (verdict.action) {
    case RangeAction::kSplit: {
      const int flow = FlowRate(*active + 1, plannedThreads_, GetDownloaded(false), TcpInBytes(), &flow_);
      bool created = false;
      for (int i = SplitsAllowed(flow, *active); i > 0 && SplitRange(range->GetIp()); --i) {
        ++*active;
        created = true;
      }
      return created;
    }
    case RangeAction::kRequestRest:
    case RangeAction::kRequestRestElsewhere:
      if (!RequestRest(range, elsewhere)) return false;
      ++*active;
      return true;
    case RangeAction::kOneStream:
    case RangeAction::kEndAttempt:
      LoseAttempt();
      return false;
    default:
      return false;
  }
}

// Asks for the rest of a failed range on `ip` (any address when empty). The
// range counts as re-requested only once its successor exists; a rest that
// can not be asked for loses the attempt.
bool CMultiDownloader::RequestRest(CRangeTransfer* range, const std::string& ip) {
  const int64_t from = range->GetStart() + range->GetReceived();
  const int64_t to = range->GetEnd();
  if (from > to) return false;  // nothing is left of it
  Log(3, "[INFO] multi, failed, redownload range(%lld~%lld).", static_cast<long long>(from),
      static_cast<long long>(to));
  if (!CreateRange(from, to, AvailMemForBuffer(), ip)) {
    LoseAttempt();
    return false;
  }
  range->SetRerequested();
  return true;
}

// The attempt can not complete: it ends now. Its running ranges are stopped
// (they end as cancelled, which sets no status, for the download itself
// was not cancelled).
void CMultiDownloader::LoseAttempt() {
  if (attemptLost_) return;
  attemptLost_ = true;
  std::lock_guard<std::mutex> lock(rangesMutex_);
  Log(2, "[WARN] multi, attempt can not complete, stopping its ranges.");
  for (auto& range : ranges_) range->Cancel();
}

// Lets go of the ranges whose work is done or carried by another range:
// their threads are joined and their memory freed now, not when the attempt
// ends. Their bytes stay counted.
void CMultiDownloader::RetireEndedRanges() {
  std::list<std::unique_ptr<CRangeTransfer>> done;
  {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    for (auto it = ranges_.begin(); it != ranges_.end();) {
      const CRangeTransfer& range = **it;
      const bool retire =
          range.Handled() && (range.State() == kRangeSuccess || (range.State() == kRangeFailed && range.Rerequested()));
      if (!retire) {
        ++it;
        continue;
      }
      retiredReceived_ += range.GetReceived();
      done.splice(done.end(), ranges_, it++);
    }
  }
  done.clear();  // joins their threads
}

bool CMultiDownloader::CreateRange(int64_t start, int64_t end, int bufferSize, const std::string& ip) {
  if (bufferSize < kMinBufferSize) {
    Log(1, "[ERROR] multi, free memory less 1M.");
    return false;
  }
  auto range = std::make_unique<CRangeTransfer>();
  // Addresses that refused this attempt get no new work.
  std::string address = ip.empty() ? addresses_.PickIpOtherThan(refusedIps_) : ip;
  if (range->Init(url_, start, end, address, tempPath_)) {
    range->SetTotal(total_);
    range->SetBufferSize(bufferSize);
    range->SetWriter(this);
    range->SetEndSignal(&rangeEnds_);
    SendEvent(kEventRangeHost, reinterpret_cast<intptr_t>(address.c_str()), 0, 0);
    SendEvent(kEventRangeLength, static_cast<int32_t>(range->GetRemaining()), 0, 0);
    range->SetHandled(false);
    range->Start();
  }
  std::lock_guard<std::mutex> lock(rangesMutex_);
  // A cancel that came while this range was being made still reaches it.
  if (cancelled_) range->Cancel();
  ranges_.push_back(std::move(range));
  return true;
}

// Hands the upper half of the largest running work to a new range on
// `ip`, the address of a connection that has just proved good.
bool CMultiDownloader::SplitRange(const std::string& ip) {
  CRangeTransfer* old = nullptr;
  RangeBounds bounds;
  {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    old = FindSplittableRange(ranges_);
    if (old == nullptr) return false;
    bounds = SplitBoundsOf(*old);
  }
  // The old range stays listed (only this thread removes ranges), so the
  // pointer outlives the lock.
  if (!CreateRange(bounds.start, bounds.end, AvailMemForBuffer(), ip)) return false;
  old->LowerEnd(bounds.start - 1);
  return true;
}

bool CMultiDownloader::AllRangesComplete() {
  std::lock_guard<std::mutex> lock(rangesMutex_);
  for (const auto& range : ranges_) {
    bool done = range->State() == kRangeSuccess || range->Rerequested() || range->GetRemaining() == 0;
    if (!done) return false;
  }
  return true;
}

// A cancelled range writes what it holds in its buffer at its next
// progress call, which may come after the watch loop saw it end. The record
// counts written bytes only, so a short wait keeps those bytes from being
// fetched again. A range whose writes fail never catches up: the wait is
// bounded.
void CMultiDownloader::WaitForBuffersWritten() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  auto allWritten = [this] {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    for (const auto& range : ranges_) {
      if (range->GetSaved() < range->GetReceived()) return false;
    }
    return true;
  };
  while (!allWritten() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void CMultiDownloader::DestroyRanges() {
  std::list<std::unique_ptr<CRangeTransfer>> doomed;
  {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    doomed.swap(ranges_);
    retiredReceived_ = 0;
  }
  doomed.clear();  // each cancels and joins its thread
}

// The record counts saved bytes only. Buffers are written first, so that a
// process killed at any moment loses at most what arrived since the last
// record, not also what sat in up to 48 buffers of 5 MiB.
void CMultiDownloader::WriteBuffers() {
  std::vector<CRangeTransfer*> running;
  {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    for (auto& range : ranges_) running.push_back(range.get());
  }
  // Only this thread removes ranges, so the pointers outlive the lock.
  for (CRangeTransfer* range : running) range->WriteBuffered();
}

void CMultiDownloader::WriteResumeRecord(bool detached) {
  std::vector<ResumePair> pairs;
  {
    std::lock_guard<std::mutex> lock(rangesMutex_);
    pairs = CollectResumePairs(ranges_);
  }
  if (detached) {
    cache_.WriteCacheInfoDetached(std::move(pairs));
  } else {
    cache_.WriteCacheInfo(pairs);
  }
}

void CMultiDownloader::ProgressTick() {
  int64_t downloaded = GetDownloaded(true);
  if (downloaded != lastReported_) {
    lastReported_ = downloaded;
    int64_t seconds = platform::GetUnixTimeNow() - attemptStart_;
    SendProgress(downloaded, static_cast<int>(GetDownloaded(false) / (seconds < 1 ? 1 : seconds)));
  }
  if (lastRecordMark_ > downloaded) lastRecordMark_ = 0;
  if (downloaded - lastRecordMark_ >= kRecordInterval) {
    lastRecordMark_ = downloaded;
    WriteBuffers();
    WriteResumeRecord(true);
  }
}

}  // namespace ns_VYN
