#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tools/kiv_platform/platform_routes.h"

namespace kiv_platform {
namespace {

// A plain file name: no folder step, not hidden.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// cpp-httplib 0.11 answers a range that starts at or past the end with 206
// and a Content-Range beyond the file, then breaks the connection: such a
// range is answered 416 here, before it gets there.
bool Satisfiable(const httplib::Ranges& ranges, uint64_t size) {
  for (const auto& [first, last] : ranges) {
    bool suffix = first < 0;
    if (suffix ? last == 0 || size == 0 : static_cast<uint64_t>(first) >= size) return false;
  }
  return true;
}

// Holds a body to `bytesPerSecond`: after `sent` bytes since `start`, waits
// until that many bytes' time has passed.
void KeepPace(int64_t bytesPerSecond, std::chrono::steady_clock::time_point start, uint64_t sent) {
  if (bytesPerSecond <= 0) return;
  std::this_thread::sleep_until(start + std::chrono::microseconds(sent * 1000000 / bytesPerSecond));
}

// Every package request is recorded: the file, the range asked, the
// answer's status and the body bytes sent, so that a run's fetched bytes
// can be told; and when the body's first bytes went out, so that the wait
// for them can be told too (bench/user_wait.py).
void Record(PlatformContext& context, const std::string& method, const std::string& range, const std::string& name,
            int status, uint64_t sent, const std::string& firstSent = "") {
  cJSON* line = cJSON_CreateObject();
  cJSON_AddStringToObject(line, "method", method.c_str());
  cJSON_AddStringToObject(line, "path", (std::string(kPackagePath) + name).c_str());
  cJSON_AddStringToObject(line, "range", range.c_str());
  cJSON_AddNumberToObject(line, "status", status);
  cJSON_AddNumberToObject(line, "sent", static_cast<double>(sent));
  if (!firstSent.empty()) cJSON_AddStringToObject(line, "first_sent", firstSent.c_str());
  context.store.Append("packages", line);
}

void Record(PlatformContext& context, const httplib::Request& request, const std::string& name, int status) {
  Record(context, request.method, request.get_header_value("Range"), name, status, 0);
}

}  // namespace

void AddPackageRoutes(httplib::Server& server, PlatformContext& context) {
  // cpp-httplib cuts the provided content to the asked ranges (206 with
  // Content-Range) and answers HEAD with the length alone.
  server.Get(std::string(kPackagePath) + "([^/]+)",
             [&context](const httplib::Request& request, httplib::Response& response) {
               std::string name = request.matches[1].str();
               const PackageHostSettings& host = context.config.packageHost;
               if (context.packageRequests.fetch_add(1) < host.unavailableFirst) {
                 response.status = 503;
                 response.set_content("the package host is not available\n", "text/plain");
                 Record(context, request, name, response.status);
                 return;
               }
               std::filesystem::path path = std::filesystem::path(context.digests.Folder()) / name;
               std::error_code error;
               uint64_t size = IsPlainName(name) && std::filesystem::is_regular_file(path, error)
                                   ? std::filesystem::file_size(path, error)
                                   : 0;
               auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
               if (!IsPlainName(name) || error || !*file) {
                 response.status = 404;
                 response.set_content("no such package\n", "text/plain");
                 Record(context, request, name, response.status);
                 return;
               }
               if (!Satisfiable(request.ranges, size)) {
                 response.status = 416;
                 response.set_header("Content-Range", "bytes */" + std::to_string(size));
                 Record(context, request, name, response.status);
                 return;
               }
               const int64_t rate = host.bytesPerSecond;
               auto sent = std::make_shared<uint64_t>(0);
               auto firstSent = std::make_shared<std::string>();
               const auto start = std::chrono::steady_clock::now();
               response.set_content_provider(
                   static_cast<size_t>(size), "application/octet-stream",
                   [file, rate, sent, firstSent, start](size_t offset, size_t length, httplib::DataSink& sink) {
                     char buffer[16384];
                     file->clear();
                     file->seekg(static_cast<std::streamoff>(offset));
                     size_t chunk = std::min(length, sizeof(buffer));
                     file->read(buffer, static_cast<std::streamsize>(chunk));
                     std::streamsize got = file->gcount();
                     if (got <= 0) return false;
                     KeepPace(rate, start, *sent += static_cast<uint64_t>(got));
                     const bool written = sink.write(buffer, static_cast<size_t>(got));
                     if (written && firstSent->empty()) *firstSent = UtcNowText();
                     return written;
                   },
                   // When the body ended or the client went away.
                   [&context, method = request.method, range = request.get_header_value("Range"), name,
                    status = request.ranges.empty() ? 200 : 206,
                    sent, firstSent](bool) { Record(context, method, range, name, status, *sent, *firstSent); });
             });
}

}  // namespace kiv_platform
