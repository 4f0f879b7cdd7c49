#pragma once
// The runtime configuration answer: a "twrp" document whose
// downloader/runtime holds the folder configuration's values and, for every
// package it names, the package URL on the package host with the file's
// MD5 digest and size, followed by downloader/bind with the dependent
// products built the same way.
#include <string>

#include "tools/kiv_platform/package_digests.h"
#include "tools/kiv_platform/platform_config.h"

namespace kiv_platform {

// `packageBase` is the package host's URL ending in "/"; a package file is
// found at packageBase + file name. A package whose file is missing from the
// folder is left out (with its digest and size), so the installer keeps its
// own URL for it; `missing` receives the file names left out.
std::string BuildRuntimeAnswer(const PlatformConfig& config, const std::string& packageBase, PackageDigests& digests,
                               std::string* missing);

}  // namespace kiv_platform
