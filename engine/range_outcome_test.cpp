#include "engine/range_outcome.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/range_transfer.h"

namespace ns_VYN {
namespace {

constexpr int kNoStatus = -1;

TEST(RangeOutcome, EveryEndingHasItsStatusAndAction) {
  using A = RangeAction;
  struct Case {
    const char* what;
    RangeEnd end;
    int status;
    A action;
    bool curlError;
    bool rangeModeOff;
  };
  RangeEnd failed{kRangeFailed}, success{kRangeSuccess}, cancelled{kRangeCancelled};
  auto with = [](RangeEnd end, auto change) {
    change(end);
    return end;
  };
  const Case cases[] = {
      {"connect refused", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_COULDNT_CONNECT; }), kStatusConnectFailed,
       A::kRequestRest, true, false},
      {"send error", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_SEND_ERROR; }), kStatusSendFailed,
       A::kRequestRest, true, false},
      {"receive error", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_RECV_ERROR; }), kStatusReceiveFailed,
       A::kRequestRest, true, false},
      {"cut body", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_PARTIAL_FILE; }), kNoStatus, A::kRequestRest, true,
       false},
      {"stalled", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_ABORTED_BY_CALLBACK; }), kNoStatus, A::kRequestRest,
       false, false},
      {"rest taken by a split", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_WRITE_ERROR; }), kNoStatus,
       A::kRequestRest, false, false},
      {"503", with(failed, [](RangeEnd& e) { e.httpCode = 503; }), kNoStatus, A::kRequestRest, false, false},
      {"range refused by libcurl", with(failed, [](RangeEnd& e) { e.curlCode = CURLE_RANGE_ERROR; }),
       kStatusReceiveFailed, A::kOneStream, true, true},
      {"416", with(failed, [](RangeEnd& e) { e.httpCode = 416; }), kStatusReceiveFailed, A::kOneStream, false, true},
      {"range ignored", with(failed, [](RangeEnd& e) { e.rangeIgnored = true; }), kStatusReceiveFailed, A::kOneStream,
       false, true},
      {"block page", with(success, [](RangeEnd& e) { e.blockPage = true; }), kNoStatus, A::kOneStream, false, true},
      {"404, one address", with(failed, [](RangeEnd& e) { e.httpCode = 404; }), kStatusReceiveFailed, A::kEndAttempt,
       false, false},
      {"403, another address",
       with(failed,
            [](RangeEnd& e) {
              e.httpCode = 403;
              e.otherAddress = true;
            }),
       kStatusReceiveFailed, A::kRequestRestElsewhere, false, false},
      {"one stream failed",
       with(failed,
            [](RangeEnd& e) {
              e.rangeMode = false;
              e.curlCode = CURLE_COULDNT_CONNECT;
            }),
       kStatusConnectFailed, A::kEndAttempt, true, false},
      {"success", success, kNoStatus, A::kSplit, false, false},
      {"success of the one stream", with(success, [](RangeEnd& e) { e.rangeMode = false; }), kNoStatus, A::kNothing,
       false, false},
      {"success while cancelling", with(success, [](RangeEnd& e) { e.cancelled = true; }), kNoStatus, A::kNothing,
       false, false},
      {"failure while cancelling",
       with(failed,
            [](RangeEnd& e) {
              e.cancelled = true;
              e.curlCode = CURLE_RECV_ERROR;
            }),
       kStatusReceiveFailed, A::kNothing, true, false},
      {"cancelled", with(cancelled, [](RangeEnd& e) { e.cancelled = true; }), kStatusCancelled, A::kNothing, false,
       false},
      {"stopped by a lost attempt", cancelled, kNoStatus, A::kNothing, false, false},
  };
  for (const Case& c : cases) {
    const RangeVerdict verdict = ClassifyRangeEnd(c.end);
    EXPECT_EQ(verdict.status ? int(*verdict.status) : kNoStatus, c.status) << c.what;
    EXPECT_EQ(verdict.action, c.action) << c.what;
    EXPECT_EQ(verdict.curlError, c.curlError) << c.what;
    EXPECT_EQ(verdict.rangeModeOff, c.rangeModeOff) << c.what;
  }
}

}  // namespace
}  // namespace ns_VYN
