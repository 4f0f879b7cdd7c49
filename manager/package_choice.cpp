#include "manager/package_choice.h"

#include <climits>
#include <cwchar>

namespace {

constexpr int kMinInstallSeconds = 120;
constexpr int kMaxInstallSeconds = 600;
constexpr int kDefaultInstallSeconds = 240;

// The decimal value of a text the way the configuration's numbers are read:
// leading digits, 0 when there are none.
long long DecimalOf(const std::wstring& text) { return wcstoll(text.c_str(), nullptr, 10); }

}  // namespace

bool UsesX64Packages(bool wow64, const ProductConfig& product, const RuntimeConfig& runtime) {
  if (!wow64) return false;
  for (const DependentItem& item : product.Dependent) {
    if (item.Url_Downx64.empty()) return false;
  }
  return !product.Downurl_x64.Url_Down.empty() || !runtime.download_url_x64.empty();
}

PackageSource ProductPackage(bool x64, const ProductConfig& product, const RuntimeConfig& runtime) {
  const DownurlGroup& local = x64 ? product.Downurl_x64 : product.Downurl;
  const std::wstring& serverUrl = x64 ? runtime.download_url_x64 : runtime.download_url;
  PackageSource source;
  if (serverUrl.empty() || local.OnlyUseLocalUrl == L"1") {
    source.url = local.Url_Down;
    source.md5List = L",";
    source.localUrl = true;
    return source;
  }
  source.url = serverUrl;
  source.md5List = x64 ? runtime.md5_64 + L"," + runtime.history_md5_64 : runtime.md5 + L"," + runtime.history_md5_32;
  return source;
}

PackageSource DependentPackage(bool x64, const DependentItem& item) {
  const std::wstring& first = x64 ? item.md5_64 : item.md5;
  const std::wstring& second = x64 ? item.history_md5_64 : item.history_md5_32;
  PackageSource source;
  source.url = x64 ? item.Url_Downx64 : item.Url_Down;
  source.md5List = (!first.empty() && !second.empty()) ? first + L"," + second : first + second;
  return source;
}

int InstallSecondsOf(const std::wstring& installTime) {
  long long seconds = DecimalOf(installTime);
  if (seconds < kMinInstallSeconds || seconds > kMaxInstallSeconds) return kDefaultInstallSeconds;
  return static_cast<int>(seconds);
}

int StartupProductId(const ProductConfig& product) {
  long long id = DecimalOf(product.StartupProduct);
  if (id == 0) id = DecimalOf(product.ProductID);
  // Task ids are ints: an id beyond them names no task.
  return (id < INT_MIN || id > INT_MAX) ? 0 : static_cast<int>(id);
}
