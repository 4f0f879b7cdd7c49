#pragma once
// Which package a task downloads: the bitness of the run, the URL and the
// digests the downloaded file is checked against, and the estimate of the
// installation's duration. Pure rules over the product and runtime
// configuration, so the preparation only gathers facts and applies them.
#include <string>

#include "config/product_config.h"
#include "config/runtime_config.h"

struct PackageSource {
  std::wstring url;
  std::wstring md5List;   // digests joined with ","; how they join differs by kind
  bool localUrl = false;  // the product configuration's URL was used
};

// 64-bit packages only on 64-bit Windows, when every dependent has a 64-bit
// package and the product has one (locally or from the server).
bool UsesX64Packages(bool wow64, const ProductConfig& product, const RuntimeConfig& runtime);

// The product's URL and digests: the server's unless it gives no URL or the
// local group says to use only the local URL; the local URL comes without
// digests. The list always holds the comma ("a,b", "a,", ",").
PackageSource ProductPackage(bool x64, const ProductConfig& product, const RuntimeConfig& runtime);

// A dependent's URL and digests for the bitness; the digests are joined with
// a comma only when both are present.
PackageSource DependentPackage(bool x64, const DependentItem& item);

// The installation's estimated duration in seconds: InstallTime when it is a
// decimal number from 120 to 600, else 240.
int InstallSecondsOf(const std::wstring& installTime);

// The product to start after the installation: StartupProduct's value, or the
// product's own id when that is empty or 0.
int StartupProductId(const ProductConfig& product);
