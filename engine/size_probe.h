#pragma once
// Asks a server for a file's size without downloading the file: one HEAD
// request, or a GET that stops at the first byte of the body. The size is
// read from the final answer only (redirects are followed; the headers of
// earlier hops do not count): its last "Content-Length" header, the name in
// any letter case, read by ParseContentLength, once the answer's header
// block is complete. Only a 2xx answer gives a size; the length of an error
// page is not the file's.
//
// Certificates are verified against the CA file that service requests
// trust. A probe pinned to one address still names the URL's host, so TLS
// checks the host's own name. One probe is one easy handle, used by one
// thread; it may ask several times.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace ns_VYN {

class CSizeProbe {
 public:
  struct Limits {
    long connectSeconds;
    long totalSeconds;     // 0: no limit on the whole request
    long lowSpeedSeconds;  // 0: no limit; else under 1 byte/s this long ends it
  };
  struct Answer {
    CURLcode transfer = CURLE_OK;  // CURLE_OK also for a GET stopped at its body
    CURLcode info = CURLE_OK;      // reading the HTTP status
    long httpCode = 0;
    bool lengthSeen = false;  // the final answer has a "Content-Length"
    std::string lengthText;   // its value, as sent
    int64_t size = 0;         // > 0 only when the answer tells a size
  };

  // `url` is UTF-8. Ready() says whether a handle could be made.
  CSizeProbe(const std::string& url, const Limits& limits);
  ~CSizeProbe();
  CSizeProbe(const CSizeProbe&) = delete;
  CSizeProbe& operator=(const CSizeProbe&) = delete;

  bool Ready() const { return curl_ != nullptr; }
  // A complete header line, sent with every request.
  void AddHeader(const std::string& line);
  // Connects to `ip` (dotted) in place of resolving the URL's host.
  void PinTo(const std::string& ip);
  // Ends a request early once `*stop` is true.
  void StopWhen(const std::atomic<bool>* stop);
  // One request: GET when `get`, else HEAD.
  Answer Ask(bool get);

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* probe);
  static size_t OnBody(char* data, size_t size, size_t count, void* probe);
  static int OnProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  std::string url_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* resolve_ = nullptr;
  std::string block_;           // the header block of the latest answer
  bool blockComplete_ = false;  // its blank line has arrived
  bool bodyReached_ = false;
};

}  // namespace ns_VYN
