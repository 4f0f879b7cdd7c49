/*
 * Turns a seed into the soak's plan: a Draw wraps one mt19937_64, and DrawRun takes successive
 * values for each run's size, data seed, address count and fault parameters, so the draw order
 * fixes the plan. Helpers derive each run's bytes, host, path, URL and the hosts profile from the
 * run alone, and Describe renders it as one line.
 */
#include "tools/kiv_soak/soak_plan.h"

#include <cmath>
#include <random>

namespace kiv_soak {
namespace {

using platform::testing::GeneratedBytes;
using platform::testing::HttpFault;

// Draws from the soak's generator; the distributions of <random> are not
// the same in every library, so the few shapes needed are made here.
class Draw {
 public:
  explicit Draw(uint64_t seed) : engine_(seed) {}
  int64_t Between(int64_t low, int64_t high) {  // inclusive
    // The modulo of the raw 64-bit value gives the same results with every standard library; e.g.
    // Between(1, 3) is 1 + value % 3.
    return low + int64_t(engine_() % uint64_t(high - low + 1));
  }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // Sizes from 1 KiB to 6 MiB, as many small as large (log-uniform), and
  // one in ten from 8 to 40 MiB, large enough for the ranges to grow and split.
  int64_t PackageSize() {
    if (Chance(10)) return Between(8 << 20, 40 << 20);
    // The exponent runs from 10 (1 KiB) to log2 of 6 MiB, about 22.58, in 1001 steps; e.g. step
    // 500 gives 2^16.29, about 80 KB, before up to 999 extra bytes.
    const double exponent = 10.0 + double(Between(0, 1000)) / 1000.0 * (std::log2(6.0 * 1048576) - 10.0);
    return int64_t(std::pow(2.0, exponent)) + Between(0, 999);
  }
  // OR-ing with 1 makes every data seed odd, so never zero.
  uint32_t Seed() { return uint32_t(engine_()) | 1u; }

 private:
  std::mt19937_64 engine_;
};

SoakRun DrawRun(int index, Draw* draw) {
  SoakRun run;
  run.index = index;
  run.size = draw->PackageSize();
  run.dataSeed = draw->Seed();
  // Even indices get an MD5, so runs alternate with and without a digest.
  run.withMd5 = index % 2 == 0;
  run.addresses = draw->Chance(50) ? 2 : 3;
  // Each kind is drawn uniformly from 0 to kFaultKinds - 1, which must match the enum's eight
  // kinds.
  run.fault = SoakFault(draw->Between(0, kFaultKinds - 1));
  HttpFault& fault = run.httpFault;
  switch (run.fault) {
    case SoakFault::kDrop:
      fault.resetAfter = draw->Between(0, 48 * 1024);
      run.faultyRequests = int(draw->Between(1, 24));
      break;
    case SoakFault::kStallBeforeData:
      fault.stallBeforeResponse = true;
      run.faultyRequests = int(draw->Between(1, 4));
      break;
    case SoakFault::kStallAfterData:
      fault.stallAfter = draw->Between(1, 48 * 1024);
      run.faultyRequests = int(draw->Between(1, 6));
      break;
    case SoakFault::kTruncated:
      fault.truncateAt = draw->Between(0, 64 * 1024);
      run.faultyRequests = int(draw->Between(1, 24));
      break;
    case SoakFault::kServerErrors:
      fault.status = 503;
      run.faultyRequests = int(draw->Between(1, 40));
      // Half the bursts also hit the size probes, which makes the run unrecoverable by
      // SoakRun::Recoverable.
      run.probesToo = draw->Chance(50);
      break;
    case SoakFault::kRangeIgnored:
      fault.ignoreRange = true;
      run.faultyRequests = int(draw->Between(1, 30));
      break;
    case SoakFault::kOtherFile:
      // Drawn after the address count, so the odd address is one that the run's host name maps.
      run.oddAddress = int(draw->Between(0, run.addresses - 1));
      // Half the other files keep the package's size; the rest differ by up to 4 KiB, never below
      // 1 byte.
      run.oddSize = draw->Chance(50) ? run.size : std::max<int64_t>(1, run.size + draw->Between(-4096, 4096));
      break;
    case SoakFault::kDrip:
      if (draw->Chance(50)) {
        // Slower than a byte a second: the low-speed rule must end it.
        fault.dripIntervalMs = int(draw->Between(1100, 1800));
        run.faultyRequests = int(draw->Between(1, 3));
      } else {
        // Faster, and the connection breaks after a few hundred bytes.
        fault.dripIntervalMs = int(draw->Between(5, 20));
        fault.truncateAt = draw->Between(16, 256);
        run.faultyRequests = int(draw->Between(1, 10));
      }
      break;
  }
  return run;
}

}  // namespace

const char* FaultName(SoakFault fault) {
  switch (fault) {
    case SoakFault::kDrop:
      return "drop";
    case SoakFault::kStallBeforeData:
      return "stall-before-data";
    case SoakFault::kStallAfterData:
      return "stall-after-data";
    case SoakFault::kTruncated:
      return "truncated";
    case SoakFault::kServerErrors:
      return "503-burst";
    case SoakFault::kRangeIgnored:
      return "range-ignored";
    case SoakFault::kOtherFile:
      return "other-file";
    case SoakFault::kDrip:
      return "drip";
  }
  return "?";
}

std::vector<SoakRun> MakeSoakPlan(uint64_t seed, int runs) {
  Draw draw(seed);
  std::vector<SoakRun> plan;
  // Runs are drawn in index order from one generator, so the same seed and run count give the same
  // plan in both processes.
  for (int index = 0; index < runs; ++index) plan.push_back(DrawRun(index, &draw));
  return plan;
}

std::string PackageBytes(const SoakRun& run) { return GeneratedBytes(size_t(run.size), run.dataSeed); }

// Uses the complement of the run's data seed as its generator seed.
std::string OtherFileOf(const SoakRun& run) { return GeneratedBytes(size_t(run.oddSize), ~run.dataSeed); }

// Each run has its own name; e.g. run 7 is r7.soak.test.
std::string HostOf(const SoakRun& run) { return "r" + std::to_string(run.index) + ".soak.test"; }

std::string PathOf(const SoakRun& run) { return "/pkg-" + std::to_string(run.index) + ".bin"; }

std::string UrlOf(const SoakRun& run, uint16_t port) {
  return "http://" + HostOf(run) + ":" + std::to_string(port) + PathOf(run);
}

std::string HostsProfile(const std::vector<SoakRun>& plan) {
  std::string hosts;
  for (const SoakRun& run : plan) {
    std::string addresses;
    for (int i = 0; i < run.addresses; ++i) addresses += (i == 0 ? "\"" : ",\"") + kSoakAddresses[size_t(i)] + "\"";
    hosts += (hosts.empty() ? "\"" : ",\"") + HostOf(run) + "\":[" + addresses + "]";
  }
  return "{\"hosts\":{" + hosts + "}}";
}

std::string Describe(const SoakRun& run) {
  const HttpFault& fault = run.httpFault;
  std::string text = FaultName(run.fault);
  switch (run.fault) {
    case SoakFault::kDrop:
      text += " after " + std::to_string(fault.resetAfter) + " B";
      break;
    case SoakFault::kStallAfterData:
      text += " after " + std::to_string(fault.stallAfter) + " B";
      break;
    case SoakFault::kTruncated:
      text += " at " + std::to_string(fault.truncateAt) + " B";
      break;
    case SoakFault::kOtherFile:
      text += " on " + kSoakAddresses[size_t(run.oddAddress)] + " of " + std::to_string(run.addresses) + ", " +
              (run.oddSize == run.size ? "same size" : std::to_string(run.oddSize) + " B");
      break;
    case SoakFault::kDrip:
      text += " " + std::to_string(fault.dripIntervalMs) + " ms";
      // Only non-negative values are reported; the fast drip sets 16 to 256.
      if (fault.truncateAt >= 0) text += " for " + std::to_string(fault.truncateAt) + " B";
      break;
    default:
      break;
  }
  // faultyRequests stays 0 only for kOtherFile, so other-file lines carry no count.
  if (run.faultyRequests > 0) text += " x" + std::to_string(run.faultyRequests);
  if (run.probesToo) text += " (size probes too)";
  return text + ", " + std::to_string(run.size) + " B" + (run.withMd5 ? ", md5" : ", no md5");
}

}  // namespace kiv_soak
