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

// The package host's addresses, all on one port.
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
  // kOtherFile: the address that serves OtherFileOf(run).
  int oddAddress = 0;
  int64_t oddSize = 0;

  // A different file of the same size: nothing but a digest tells it apart.
  bool UndetectableWithoutDigest() const { return fault == SoakFault::kOtherFile && oddSize == size && !withMd5; }
};

std::vector<SoakRun> MakeSoakPlan(uint64_t seed, int runs);

std::string PackageBytes(const SoakRun& run);
std::string OtherFileOf(const SoakRun& run);
// The run's host name (each run has its own, so that every download
// resolves and cross-checks its host afresh) and the package's path there.
std::string HostOf(const SoakRun& run);
std::string PathOf(const SoakRun& run);
std::string UrlOf(const SoakRun& run, uint16_t port);
// The machine profile that maps every run's host to kSoakAddresses.
std::string HostsProfile(int runs);
// One line that says what the run meets ("drip 1500 ms x2, 3145728 B, md5").
std::string Describe(const SoakRun& run);

}  // namespace kiv_soak
