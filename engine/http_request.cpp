#include "engine/http_request.h"

#include <curl/curl.h>

#include <functional>
#include <mutex>

#include "engine/content_length.h"
#include "engine/curl_global.h"
#include "engine/proxy_routes.h"
#include "system/deployment.h"
#include "engine/size_probe.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace ns_VYN {
namespace {

constexpr long kConnectSeconds = 5;
constexpr long kRequestSeconds = 5;
constexpr long kUploadSeconds = 10;

// A Linux build trusts the CA of the demo platform of its own build folder;
// the build names it (see system/deployment.h).
#ifdef KIV_DEPLOYMENT_CA_FILE
constexpr const char* kDefaultCaFile = KIV_DEPLOYMENT_CA_FILE;
#else
constexpr const char* kDefaultCaFile = deployment::kServiceCaFile;
#endif

std::mutex caMutex;
std::string& CaFileSetting() {
  static std::string path = kDefaultCaFile;
  return path;
}

size_t AppendChunk(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

curl_slist* HeaderList(const std::vector<std::string>& headers) {
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  return list;
}

void RemoveCrLf(std::string* text) {
  size_t out = 0;
  for (size_t in = 0; in < text->size(); ++in) {
    if ((*text)[in] == '\r' && in + 1 < text->size() && (*text)[in + 1] == '\n') {
      ++in;
      continue;
    }
    (*text)[out++] = (*text)[in];
  }
  text->resize(out);
}

// Options that every service request shares: redirects,
// IPv4, time limits, and certificate verification (libcurl's default) against
// the configured authorities.
void SetCommonOptions(CURL* curl, const std::string& url, curl_slist* headers, long totalSeconds) {
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  std::string caFile = ServiceCaFile();
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
}

// Performs the transfer (through the system's proxies) and reports its
// outcome through *resultCode; the status query only proves that an answer
// arrived, its value is not used.
void Perform(CURL* curl, const std::string& url, const char* what, int* resultCode) {
  CURLcode code = PerformThroughProxies(curl, url);
  *resultCode = static_cast<int>(code);
  if (code != CURLE_OK) {
    Log(1, "[ERROR] %s, curl easy perform failed, code=[%d].", what, *resultCode);
    return;
  }
  long status = 0;
  *resultCode = static_cast<int>(curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status));
  if (*resultCode != CURLE_OK) Log(1, "[ERROR] %s, curl easy getinfo failed, code=[%d].", what, *resultCode);
}

struct RequestArgs {
  int method;
  const std::wstring& url;
  const std::vector<std::string>& headers;
  bool forceHttp10;
  bool captureHeaders;
  const std::string& body;
};

std::string Request(const RequestArgs& args, int* resultCode) {
  EnsureCurlGlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    Log(1, "[ERROR] curl request, curl init failed!");
    return std::string();
  }
  curl_slist* list = HeaderList(args.headers);
  if (args.forceHttp10) curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  std::string headerText;
  if (args.captureHeaders) {
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendChunk);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerText);
  }
  if (args.method == kCurlHead) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (args.method == kCurlPost) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, args.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(args.body.size()));
  }
  std::string bodyText;
  // An unconvertible URL becomes empty, and libcurl then refuses it.
  const std::string url = WideToUtf8Strict(args.url);
  SetCommonOptions(curl, url, list, kRequestSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyText);
  Perform(curl, url, "curl request", resultCode);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  RemoveCrLf(&bodyText);
  return headerText + bodyText;
}

// HEAD first; GET only when HEAD gives no usable header. The GET stops at
// the body, so a probe never pulls a package into memory; a GET cut off by
// the time limit after its headers still tells the size.
int64_t RemoteFileSize(const std::wstring& url, const std::string& host, const std::string& pinnedIp) {
  CSizeProbe probe(WideToUtf8Strict(url), {kConnectSeconds, kRequestSeconds, 0});
  if (!probe.Ready()) {
    Log(1, "[ERROR] curl request, curl init failed!");
    return 0;
  }
  for (const char* line : {"connection: close", "Cache-Control: no-cache", "Pragma: no-cache"}) probe.AddHeader(line);
  if (!host.empty()) probe.AddHeader("Host: " + host);
  if (!pinnedIp.empty()) probe.PinTo(pinnedIp);
  for (bool get : {false, true}) {
    CSizeProbe::Answer answer = probe.Ask(get);
    if (answer.transfer != CURLE_OK) {
      Log(1, "[ERROR] curl request, curl easy perform failed, code=[%d].", static_cast<int>(answer.transfer));
    } else if (answer.info != CURLE_OK) {
      Log(1, "[ERROR] curl request, curl easy getinfo failed, code=[%d].", static_cast<int>(answer.info));
    }
    bool unreadable = answer.lengthSeen && ParseContentLength(answer.lengthText) == 0;
    if (unreadable && answer.lengthText.find_first_not_of(" +0") != std::string::npos) {
      Log(2, "[WARN] remote file size, bad content length=[%s], url=[%s].", answer.lengthText.c_str(),
          WideToAnsi(url).c_str());
    }
    if (answer.size > 0) return answer.size;
  }
  return 0;
}

// A multipart POST of the one part named "file", whose content `fillPart`
// sets (HTTP/1.0, 5 s to connect, 10 s in all).
std::string FormData(const std::string& url, const std::vector<std::string>& headers,
                     const std::function<void(curl_mimepart*)>& fillPart, int* resultCode) {
  EnsureCurlGlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    Log(1, "[ERROR] curl form data request, curl init failed!");
    return std::string();
  }
  curl_slist* list = HeaderList(headers);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_mime* form = curl_mime_init(curl);
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, "file");
  fillPart(part);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
  std::string bodyText;
  SetCommonOptions(curl, url, list, kUploadSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyText);
  Perform(curl, url, "curl form data request", resultCode);
  curl_slist_free_all(list);
  curl_mime_free(form);
  curl_easy_cleanup(curl);
  RemoveCrLf(&bodyText);
  return bodyText;
}

}  // namespace

void SetServiceCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(caMutex);
  CaFileSetting() = path;
}

std::string ServiceCaFile() {
  std::lock_guard<std::mutex> lock(caMutex);
  return CaFileSetting();
}

std::string CurlRequest(int method, const std::wstring& url, const std::vector<std::string>& headers, bool forceHttp10,
                        bool captureHeaders, const std::string& body, int* resultCode) {
  return Request({method, url, headers, forceHttp10, captureHeaders, body}, resultCode);
}

std::string CurlFormDataRequest(const std::string& url, const std::vector<std::string>& headers,
                                const std::string& filePath, int* resultCode) {
  return FormData(
      url, headers,
      [&filePath](curl_mimepart* part) {
        curl_mime_filedata(part, filePath.c_str());  // an unreadable file fails the transfer
      },
      resultCode);
}

std::string CurlFormDataUpload(const std::string& url, const std::vector<std::string>& headers,
                               const std::string& fileName, const std::string& bytes, int* resultCode) {
  return FormData(
      url, headers,
      [&fileName, &bytes](curl_mimepart* part) {
        curl_mime_data(part, bytes.data(), bytes.size());  // copied: NUL bytes and all
        curl_mime_filename(part, fileName.c_str());
      },
      resultCode);
}

int64_t GetRemoteFileSize(const std::wstring& url, const std::wstring& host) {
  return RemoteFileSize(url, WideToUtf8(host), std::string());
}

int64_t GetRemoteFileSizeAt(const std::wstring& url, const std::string& ip) {
  return RemoteFileSize(url, std::string(), ip);
}

}  // namespace ns_VYN
