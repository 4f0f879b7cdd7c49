#pragma once
// How one ended range transfer bears on its attempt: the status it sets and
// what the downloader does next. A pure rule, so that the whole table of
// endings can be read (and tested) in one place.
#include <optional>

#include "engine/download_status.h"

namespace ns_VYN {

// What the downloader does with an ended range.
enum class RangeAction {
  kNothing,               // nothing more to do for it
  kSplit,                 // it succeeded: its connection takes over part of a running range
  kRequestRest,           // its rest is requested again
  kRequestRestElsewhere,  // its rest is requested again on another address of the host
  kOneStream,             // range mode goes off: the attempt ends, the next asks for the whole file at once
  kEndAttempt,            // the attempt is lost: it ends now and its other ranges are stopped
};

// What is known of the range when the downloader deals with it.
struct RangeEnd {
  int state = 0;              // its final state (RangeState)
  int curlCode = 0;           // libcurl's result of its transfer
  int httpCode = 0;           // the answer's status code, 0 when none came
  bool rangeIgnored = false;  // the server answered a range with the whole file
  bool blockPage = false;     // it was redirected to a local network's block page
  bool cancelled = false;     // the download is being cancelled
  bool rangeMode = true;      // the attempt runs parallel ranges
  bool otherAddress = false;  // another address of the host may still be asked
};

struct RangeVerdict {
  std::optional<DownloadStatus> status;  // the attempt's new status, if this ending sets one
  RangeAction action = RangeAction::kNothing;
  bool curlError = false;  // a libcurl failure worth logging (not 0, 23 or 42)
  bool rangeModeOff = false;
};

RangeVerdict ClassifyRangeEnd(const RangeEnd& end);

// A client error other than 416 (which only refuses the range): the
// package is gone, or this address refuses it.
inline bool IsClientError(int httpCode) { return httpCode >= 400 && httpCode < 500 && httpCode != 416; }

}  // namespace ns_VYN
