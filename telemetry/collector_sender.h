#pragma once
// Posts an encoded batch to the collectors, one URL after the other in their
// order, until one answers HTTP 200.
#include <string>
#include <vector>

namespace kiv_analytics {

class CollectorSender {
 public:
  // Full collector URLs (UTF-8), primary first.
  explicit CollectorSender(std::vector<std::string> urls);

  // `headers` are complete header lines. True when a collector answered 200;
  // otherwise the last failure is written as a diagnostic line.
  bool Send(const std::string& formBody, const std::vector<std::string>& headers) const;

 private:
  std::vector<std::string> urls_;
};

// The status of the first final answer in a raw header block ("HTTP/1.1 200
// OK" gives 200; interim 1xx answers are passed over); -1 when there is none.
// A redirect is not followed for the verdict: its own status decides.
int FirstFinalStatus(const std::string& headerBlock);

}  // namespace kiv_analytics
