#pragma once
// The folder configuration of kiv-platform: which product it serves, the
// runtime configuration values it answers with, which package files of the
// package folder stand behind the package URLs, the product service account,
// the retention offer, the HTTP DNS account with its host table and the
// package host's behaviour. Read once
// at start from a JSON file. The product service account and the HTTP DNS
// account default to the installer's deployment values.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv_platform {

// A package element of the answer and the file of the package folder behind
// it ("download_url" -> "inkwell_setup_x86.exe").
struct PackageRef {
  std::string element;
  std::string file;
};

// One dependent product of the answer's bind list: its text elements as
// given, and its package elements.
struct BindProduct {
  std::vector<std::pair<std::string, std::string>> elements;
  std::vector<PackageRef> packages;
};

struct RetentionOffer {
  int64_t id = 0;
  int type = 0;
  std::string title;
  std::string content;
};

struct HttpDnsAccount {
  std::string accountId;
  std::string accessKeyId;
  std::string secret;
  int64_t maxClockSkew = 600;  // seconds a query's time stamp may be off
  std::map<std::string, std::vector<std::string>> hosts;
};

// How the package host behaves, for runs that meet a host in trouble: the
// first `unavailableFirst` package requests are answered 503, and bodies are
// sent at no more than `bytesPerSecond` per request (0: at once).
struct PackageHostSettings {
  int unavailableFirst = 0;
  int64_t bytesPerSecond = 0;
};

struct PlatformConfig {
  std::string productId;
  std::string appId;  // with the channel: the static file "/xml/<appId>_<channel>.xml"
  std::string channel;
  std::vector<std::pair<std::string, std::string>> runtime;  // runtime elements in order
  std::vector<PackageRef> packages;
  std::vector<BindProduct> bind;
  std::string appKey;
  std::string appSecret;
  RetentionOffer retention;
  HttpDnsAccount httpDns;
  PackageHostSettings packageHost;
};

// Reads the configuration from JSON text; false with `error` set when it is
// not an object of the expected shape.
bool ParsePlatformConfig(const std::string& json, PlatformConfig* config, std::string* error);
bool LoadPlatformConfig(const std::string& path, PlatformConfig* config, std::string* error);

}  // namespace kiv_platform
