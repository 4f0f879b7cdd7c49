// The effective values of the run: the runtime configuration's value where
// the platform service gave one, else the product configuration's. Each
// reads under runtimeLock_: the window asks while the preparation may still
// be publishing the service's answer.
#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/text_convert.h"

std::wstring KivMgr::ServerFirst(std::wstring RuntimeConfig::*server, std::wstring ProductConfig::*local) const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  const std::wstring& given = runtimeConfig.*server;
  return given.empty() ? productConfig.*local : given;
}

std::wstring KivMgr::DisplayName() const { return ServerFirst(&RuntimeConfig::name, &ProductConfig::ProductName); }

std::wstring KivMgr::LicensePage() const { return ServerFirst(&RuntimeConfig::oiap_url, &ProductConfig::Url_License); }

std::wstring KivMgr::LanguageList() const { return ServerFirst(&RuntimeConfig::languages, &ProductConfig::Languages); }

std::wstring KivMgr::UserAgreementPage() const {
  return ServerFirst(&RuntimeConfig::user_agreement_url, &ProductConfig::UserAgreementUrl);
}

std::wstring KivMgr::PrivacyAgreementPage() const {
  return ServerFirst(&RuntimeConfig::privacy_agreement_url, &ProductConfig::PrivacyAgreementUrl);
}

std::wstring KivMgr::InstallErrorPage() const {
  return ServerFirst(&RuntimeConfig::install_error_url, &ProductConfig::InstallErrorUrl);
}

std::wstring KivMgr::InstallPage() const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  const InstallurlGroup& local = productConfig.Installurl;
  if (local.OnlyUseLocalUrl == L"0" && !runtimeConfig.install_url.empty()) return runtimeConfig.install_url;
  return local.Url_Install;
}

std::wstring KivMgr::BannerUrl() const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  return runtimeConfig.banner_url;
}

std::wstring KivMgr::ServerVersion() const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  return runtimeConfig.version;
}

bool KivMgr::DotNetRequirement(std::wstring* minVersion, std::wstring* url) const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  const RuntimeConfig& r = runtimeConfig;
  const ProductConfig& p = productConfig;
  if (!r.netfx_minver.empty() && !r.netfxlite_url.empty()) {
    *minVersion = r.netfx_minver;
    *url = r.netfxlite_url;
  } else if (!p.Dotnetminver.empty() && !p.Dotneturl.empty()) {
    *minVersion = p.Dotnetminver;
    *url = p.Dotneturl;
  } else {
    minVersion->clear();
    url->clear();
    return false;
  }
  return true;
}

bool KivMgr::IsAllowInstallAdminPath() const {
  return ServerFirst(&RuntimeConfig::is_allow_install_admin_path, &ProductConfig::IsAllowInstallAdminPath) != L"0";
}

bool KivMgr::IsNotSupportX86() const {
  std::lock_guard<std::mutex> hold(runtimeLock_);
  const std::wstring& local = productConfig.NotSupportWin32;
  const std::wstring& server = runtimeConfig.not_support_win32;
  Log(3, "[INFO] IsNotSupportX86 local config = %s", WideToAnsi(local).c_str());
  Log(3, "[INFO] IsNotSupportX86 server config = %s", WideToAnsi(server).c_str());
  if (!server.empty()) {
    Log(3, "[INFO] IsNotSupportX86 use server judge");
    return server == L"1";
  }
  Log(3, "[INFO] IsNotSupportX86 use local judge");
  return local == L"1";
}
