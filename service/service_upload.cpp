#include "service/service_upload.h"

#include "engine/http_request.h"
#include "service/service_post.h"

std::string ServiceUpload(const std::string& path, const std::vector<std::string>& headers, const std::string& fileName,
                          const std::string& bytes) {
  auto attempt = [&](const std::string& url) {
    int code = 0;
    return ns_VYN::CurlFormDataUpload(url, headers, fileName, bytes, &code);
  };
  return SendWithHostFallback(path, attempt, true);
}
