#pragma once
// The command line of kiv-platform:
//   kiv-platform [--data DIR] [--folder PACKAGE_FOLDER] [--config FILE]
//                [--port N] [--package-port N] [--bind ADDR[,ADDR...]]
// Port 0 asks for an ephemeral port; the ports chosen are written to
// <data>/ports.json. Only loopback addresses (127.0.0.0/8) may be bound.
#include <string>
#include <vector>

namespace kiv_platform {

// The demo deployment's ports: every service over TLS, and the package host.
inline constexpr int kDefaultPort = 18443;
inline constexpr int kDefaultPackagePort = 18480;

struct PlatformOptions {
  std::string data;
  std::string folder;
  std::string config;
  int port = kDefaultPort;
  int packagePort = kDefaultPackagePort;
  std::vector<std::string> bind = {"127.0.0.1", "127.0.0.2"};
};

// Reads `args` (without the program name) over `options`, which holds the
// defaults. False, with `error`, for an unknown option, a missing value, a
// port outside 0..65535 or an address that is not a dotted IPv4 loopback
// address.
bool ParsePlatformOptions(const std::vector<std::string>& args, PlatformOptions* options, std::string* error);

// True for a dotted IPv4 address in 127.0.0.0/8 (four decimal parts of at
// most three digits, each up to 255).
bool IsLoopbackAddress(const std::string& address);

}  // namespace kiv_platform
