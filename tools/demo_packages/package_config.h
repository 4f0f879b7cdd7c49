#pragma once
// What a demo installer package does besides installing, carried in the
// package file itself so that a copy served by a web server and downloaded
// behaves the same: its last kConfigBlockSize bytes are "KIVDEMOCFG\n"
// followed by "key=value" lines, padded with line feeds. Keys:
//   exit=C1,C2,...  exit code of the first, second, ... run; later runs take
//                   the last one ("exit=1603" fails always, "exit=5,0" once)
//   counter=PATH    Windows path of the file that counts the runs (default:
//                   the temporary folder + "kiv-demo-" + program name +
//                   ".attempts"); delete it to start counting afresh
//   step_ms=N       pause between progress steps (default 100)
//   start=0|1       start the installed program at the end unless /NOTRUN
//                   (default: the package's own choice)
//   version=TEXT    the version the installed-product record names
//                   (default 1.0.0.0)
//   netfx=VERSION   a stand-in for the .NET Framework installer: instead of
//                   the product, registers the framework VERSION
//                   ("4.0.30319") as installed, where the framework's own
//                   installer records it (NetFxKey)
// A package without the block installs, succeeds and keeps its defaults.
// The same layout is read by the NSIS packages; configure-package.sh writes
// it from a shell.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace demo_package {

inline constexpr size_t kConfigBlockSize = 512;
inline constexpr char kConfigMagic[] = "KIVDEMOCFG\n";

struct PackageConfig {
  std::vector<uint32_t> exitCodes{0};
  std::wstring counterFile;  // empty: the default
  uint32_t stepMs = 100;
  int start = -1;  // -1: the package's default
  std::wstring version = L"1.0.0.0";
  std::wstring netfxVersion;  // empty: installs the product

  // The exit code of run number `attempt` (1 for the first).
  uint32_t ExitCodeFor(uint32_t attempt) const;
};

// The key under HKLM where the .NET Framework installer of `version` records
// itself: ...\NDP\v4\Full for 4.x, ...\NDP\v3.5 and the like before.
std::wstring NetFxKey(const std::wstring& version);

// Reads the block at the end of the package's bytes; missing or unreadable
// keys keep their defaults.
PackageConfig ParseConfig(const std::string& packageBytes);

// The package's bytes with the block for `lines` ("key=value\n" ...) in place
// of any block they end with; empty when the lines do not fit.
std::string WithConfig(const std::string& packageBytes, const std::string& lines);

}  // namespace demo_package
