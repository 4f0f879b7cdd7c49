#pragma once
// Points the installer's service clients at a demo platform that runs on
// other ports than the deployment's (a test starts one on ephemeral ports):
// KIV_INSTALL_PLATFORM_DATA names that platform's data folder, whose
// ports.json gives the ports and whose ca.pem is the CA to trust. The product
// configuration's own URLs are the machine's affair (the profile may replace
// the embedded product configuration), except that a run without the window
// may take `serverHost` as the product's ServerHost (a Windows machine has no
// profile).
#include <string>

struct PlatformRedirect {
  bool active = false;  // the variable is set
  bool ok = false;      // and its folder names the ports
  std::string origin;      // "https://localhost:<port>"
  std::string serverHost;  // the platform service's base there (ServerHost)
  std::string error;    // why it is not ok
};

// Reads the variable and, when its folder is sound, redirects the product
// service, the product web site, the HTTP DNS service, the analytics
// collectors and the CA file.
PlatformRedirect RedirectToPlatformFromEnvironment();
