#pragma once
// The fault soak's plan: for every run, the package (size and bytes), whether
// the download is given its MD5, and the one fault the package host shows.
// The plan follows from the seed alone, so the soak and its server process
// (which plays the package host) each make the same plan from the seed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/http_test_server.h"

namespace kiv_soak {

enum class SoakFault {
  kDrop,             // the connection is reset after some body bytes (none at all too)
  kStallBeforeData,  // the server goes silent before its answer
  kStallAfterData,   // the server goes silent after some body bytes
  kTruncated,        // the full length is declared, part of the body sent
  kServerErrors,     // a burst of 503 answers (to the size probes too, or not)
  kRangeIgnored,     // 200 with the whole body to a Range request
  kOtherFile,        // one address of the host serves a different file
  kDrip,             // bytes one at a time, slowly
};
inline constexpr int kFaultKinds = 8;
const char* FaultName(SoakFault fault);

// The package host's addresses, all on one port; a run's host name has the
// first two or all three.
inline const std::vector<std::string> kSoakAddresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};

struct SoakRun {
  int index = 0;
  int64_t size = 0;
  uint32_t dataSeed = 0;  // the package is GeneratedBytes(size, dataSeed)
  bool withMd5 = false;
  SoakFault fault = SoakFault::kDrop;
  // The first this many ranged GETs meet the fault (every request, the
  // size probes too, when probesToo).
  int faultyRequests = 0;
  bool probesToo = false;
  platform::testing::HttpFault httpFault;  // what those requests meet
  int addresses = 3;  // of kSoakAddresses
  // kOtherFile: the address that serves OtherFileOf(run).
  int oddAddress = 0;
  int64_t oddSize = 0;

  // Without a digest nothing tells the other file from the package when it
  // has the same size, or when two addresses disagree on the size and the
  // host's vote, a tie, keeps the smaller one: the other file's.
  bool UndetectableWithoutDigest() const {
    return fault == SoakFault::kOtherFile && !withMd5 && (oddSize == size || (addresses == 2 && oddSize < size));
  }
  // The engine is built to end this run with the package: its fault passes
  // (the requests asked again or the attempts repeated meet none), or the
  // host's vote leaves out the address with the other file. Else a failure
  // status may be right: a burst that meets every size probe, or another
  // file that only the digest tells apart.
  bool Recoverable() const {
    if (fault == SoakFault::kServerErrors) return !probesToo;
    if (fault == SoakFault::kOtherFile) return oddSize != size && (addresses == 3 || oddSize > size);
    return true;
  }
};

// Packages of 1 KiB to 6 MiB, one in ten of 8 to 40 MiB.
std::vector<SoakRun> MakeSoakPlan(uint64_t seed, int runs);

std::string PackageBytes(const SoakRun& run);
std::string OtherFileOf(const SoakRun& run);
// The run's host name (each run has its own, so that every download
// resolves and cross-checks its host afresh) and the package's path there.
std::string HostOf(const SoakRun& run);
std::string PathOf(const SoakRun& run);
std::string UrlOf(const SoakRun& run, uint16_t port);
// The machine profile that maps every run's host to its addresses.
std::string HostsProfile(const std::vector<SoakRun>& plan);
// One line that says what the run meets ("drip 1500 ms x2, 3145728 B, md5").
std::string Describe(const SoakRun& run);

}  // namespace kiv_soak
