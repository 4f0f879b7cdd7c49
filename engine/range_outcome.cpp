#include "engine/range_outcome.h"

#include <curl/curl.h>

#include "engine/range_transfer.h"

namespace ns_VYN {
namespace {

// The status a libcurl failure stands for; none for the failures that only
// mean "ask again" (a cut body, a timeout, ...).
std::optional<DownloadStatus> StatusOfCurlCode(int code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return kStatusConnectFailed;
    case CURLE_SEND_ERROR:
      return kStatusSendFailed;
    case CURLE_RECV_ERROR:
    case CURLE_RANGE_ERROR:
      return kStatusReceiveFailed;
    default:
      return std::nullopt;
  }
}

}  // namespace

RangeVerdict ClassifyRangeEnd(const RangeEnd& end) {
  RangeVerdict verdict;
  // 23: the range took no more than its rest; 42: it stopped itself. Both
  // are ordinary ends.
  const int code = end.curlCode;
  if (code != CURLE_OK && code != CURLE_WRITE_ERROR && code != CURLE_ABORTED_BY_CALLBACK) {
    verdict.curlError = true;
    verdict.status = StatusOfCurlCode(code);
  }
  if (code == CURLE_RANGE_ERROR || end.httpCode == 416 || end.rangeIgnored) {
    verdict.rangeModeOff = true;
    verdict.status = kStatusReceiveFailed;
  }
  if (end.blockPage) verdict.rangeModeOff = true;
  // A client error (the package is gone, access is refused) will be this
  // address's answer to every request of the attempt.
  const bool clientError = IsClientError(end.httpCode);
  if (clientError) verdict.status = kStatusReceiveFailed;

  switch (end.state) {
    case kRangeCancelled:
      // Stopped by the downloader itself (a lost attempt) it sets nothing.
      if (end.cancelled) verdict.status = kStatusCancelled;
      return verdict;
    case kRangeSuccess:
      if (verdict.rangeModeOff) {
        verdict.action = RangeAction::kOneStream;
      } else if (end.rangeMode && !end.cancelled) {
        verdict.action = RangeAction::kSplit;
      }
      return verdict;
    case kRangeFailed:
      if (end.cancelled) return verdict;
      if (verdict.rangeModeOff) {
        verdict.action = RangeAction::kOneStream;
      } else if (!end.rangeMode) {
        verdict.action = RangeAction::kEndAttempt;  // the one stream failed
      } else if (clientError) {
        verdict.action = end.otherAddress ? RangeAction::kRequestRestElsewhere : RangeAction::kEndAttempt;
      } else {
        verdict.action = RangeAction::kRequestRest;
      }
      return verdict;
    default:
      return verdict;
  }
}

}  // namespace ns_VYN
