#pragma once
// What every route of kiv-platform shares: the folder configuration, the
// store of what was received, the package facts, the tokens handed out and
// the retention gifts given.
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "tools/kiv_platform/package_digests.h"
#include "tools/kiv_platform/platform_config.h"
#include "tools/kiv_platform/received_store.h"
#include "tools/kiv_platform/token_book.h"

namespace kiv_platform {

// Request bodies above these sizes are refused before they are read further.
inline constexpr size_t kMaxJsonBody = 1u << 20;
inline constexpr size_t kMaxUploadBody = 16u << 20;

// Where the package host serves the folder's files: the product
// configuration's package URLs are "http://127.0.0.1:18480/packages/<file>",
// and the static runtime configuration lies beside them in "xml/".
inline constexpr const char* kPackagePath = "/packages/";

struct PlatformContext {
  PlatformContext(PlatformConfig c, const std::string& dataFolder, const std::string& packageFolder)
      : config(std::move(c)), store(dataFolder), digests(packageFolder) {}
  const PlatformConfig config;
  ReceivedStore store;
  PackageDigests digests;
  TokenBook tokens;
  std::string packageBase;  // "http://127.0.0.1:<package port>/packages/"
  std::mutex giftLock;
  std::set<std::string> giftAddresses;  // guarded by giftLock
  std::atomic<int> packageRequests{0};
};

}  // namespace kiv_platform
