/*
 * Keeps a package's settings in a fixed-size trailer at the end of its file: kConfigMagic, then
 * key=value lines, then newline padding. WithConfig writes or replaces the trailer, and
 * ParseConfig reads it back, keeping PackageConfig's defaults when there is no trailer.
 */
#include "tools/demo_packages/package_config.h"

#include <cstdlib>
#include <sstream>

#include "system/text_convert.h"

namespace demo_package {
namespace {

bool EndsWithBlock(const std::string& bytes) {
  // The magic is compared without its terminating null, at the start of the last kConfigBlockSize
  // bytes.
  return bytes.size() >= kConfigBlockSize &&
         bytes.compare(bytes.size() - kConfigBlockSize, sizeof kConfigMagic - 1, kConfigMagic) == 0;
}

std::vector<uint32_t> ParseCodes(const std::string& text) {
  std::vector<uint32_t> codes;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    long long code = strtoll(item.c_str(), &end, 10);
    // An empty item, as in "1603,,0", also empties the list, and ParseConfig then keeps the codes
    // it already had.
    if (end == item.c_str()) return {};  // one bad entry spoils the list
    codes.push_back(static_cast<uint32_t>(code));
  }
  return codes;
}

}  // namespace

uint32_t PackageConfig::ExitCodeFor(uint32_t attempt) const {
  if (exitCodes.empty()) return 0;
  // Attempts past the end of the list repeat its last code: with 1603,0, attempts 1, 2 and 3 give
  // 1603, 0 and 0. Attempt 0 is treated as attempt 1.
  size_t index = attempt == 0 ? 0 : attempt - 1;
  return exitCodes[index < exitCodes.size() ? index : exitCodes.size() - 1];
}

std::wstring NetFxKey(const std::wstring& version) {
  const std::wstring ndp = L"Software\\Microsoft\\NET Framework Setup\\NDP\\v";
  const size_t firstDot = version.find(L'.');
  // Every 4.x version maps to v4\Full. Other versions keep major.minor, so 3.5.30729 gives v3.5.
  if (version.substr(0, firstDot) == L"4") return ndp + L"4\\Full";
  const size_t secondDot = firstDot == std::wstring::npos ? firstDot : version.find(L'.', firstDot + 1);
  return ndp + version.substr(0, secondDot);
}

PackageConfig ParseConfig(const std::string& packageBytes) {
  PackageConfig config;
  if (!EndsWithBlock(packageBytes)) return config;
  std::stringstream in(packageBytes.substr(packageBytes.size() - kConfigBlockSize + sizeof kConfigMagic - 1));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "exit") {
      if (auto codes = ParseCodes(value); !codes.empty()) config.exitCodes = codes;
    } else if (key == "counter") {
      config.counterFile = Utf8ToWide(value);
    } else if (key == "step_ms") {
      config.stepMs = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
    } else if (key == "start") {
      config.start = value == "1" ? 1 : 0;
    } else if (key == "version") {
      config.version = Utf8ToWide(value);
    } else if (key == "netfx") {
      config.netfxVersion = Utf8ToWide(value);
    }
  }
  return config;
}

std::string WithConfig(const std::string& packageBytes, const std::string& lines) {
  std::string block = std::string(kConfigMagic) + lines;
  // Lines that do not fit give an empty result rather than a truncated block.
  if (block.size() > kConfigBlockSize) return "";
  // Padding keeps the trailer at exactly kConfigBlockSize bytes, as EndsWithBlock requires.
  // ParseConfig skips the padding because those lines have no '='.
  block.resize(kConfigBlockSize, '\n');
  // An existing trailer is replaced rather than stacked.
  size_t keep = EndsWithBlock(packageBytes) ? packageBytes.size() - kConfigBlockSize : packageBytes.size();
  return packageBytes.substr(0, keep) + block;
}

}  // namespace demo_package
