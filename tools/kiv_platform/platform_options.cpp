#include "tools/kiv_platform/platform_options.h"

#include <sstream>

namespace kiv_platform {
namespace {

bool ParsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  int value = std::stoi(text);
  if (value > 65535) return false;
  *port = value;
  return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  return parts;
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  std::vector<std::string> parts;
  std::stringstream stream(address);
  std::string part;
  while (std::getline(stream, part, '.')) parts.push_back(part);
  if (parts.size() != 4 || address.back() == '.') return false;
  for (const std::string& p : parts) {
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos || std::stoi(p) > 255) {
      return false;
    }
  }
  return parts[0] == "127";
}

bool ParsePlatformOptions(const std::vector<std::string>& args, PlatformOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[i + 1];
    if (name == "--data" || name == "--folder" || name == "--config") {
      (name == "--data" ? options->data : name == "--folder" ? options->folder : options->config) = value;
    } else if (name == "--port" || name == "--package-port") {
      if (!ParsePort(value, name == "--port" ? &options->port : &options->packagePort)) {
        *error = name + " takes a port number from 0 to 65535, not \"" + value + "\"";
        return false;
      }
    } else if (name == "--bind") {
      options->bind = SplitCommas(value);
      if (options->bind.empty()) {
        *error = "--bind needs at least one address";
        return false;
      }
      for (const std::string& address : options->bind) {
        if (!IsLoopbackAddress(address)) {
          *error = "--bind takes loopback addresses (127.x.y.z) only, not \"" + address + "\"";
          return false;
        }
      }
    } else {
      *error = "unknown option \"" + name + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace kiv_platform
