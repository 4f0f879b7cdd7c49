#include <filesystem>
#include <fstream>
#include <memory>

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

}  // namespace

void AddPackageRoutes(httplib::Server& server, PlatformContext& context) {
  // cpp-httplib cuts the provided content to the asked ranges (206 with
  // Content-Range) and answers HEAD with the length alone.
  server.Get(std::string(kPackagePath) + "([^/]+)",
             [&context](const httplib::Request& request, httplib::Response& response) {
               std::string name = request.matches[1].str();
               std::filesystem::path path = std::filesystem::path(context.digests.Folder()) / name;
               std::error_code error;
               uint64_t size = IsPlainName(name) && std::filesystem::is_regular_file(path, error)
                                   ? std::filesystem::file_size(path, error)
                                   : 0;
               auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
               if (!IsPlainName(name) || error || !*file) {
                 response.status = 404;
                 response.set_content("no such package\n", "text/plain");
                 return;
               }
               if (!Satisfiable(request.ranges, size)) {
                 response.status = 416;
                 response.set_header("Content-Range", "bytes */" + std::to_string(size));
                 return;
               }
               response.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                               char buffer[65536];
                                               file->clear();
                                               file->seekg(static_cast<std::streamoff>(offset));
                                               size_t chunk = std::min(length, sizeof(buffer));
                                               file->read(buffer, static_cast<std::streamsize>(chunk));
                                               std::streamsize got = file->gcount();
                                               if (got <= 0) return false;
                                               return sink.write(buffer, static_cast<size_t>(got));
                                             });
             });
}

}  // namespace kiv_platform
