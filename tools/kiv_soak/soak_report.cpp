#include "tools/kiv_soak/soak_report.h"

#include <cstdio>

namespace kiv_soak {
namespace {

std::string Mib(int64_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MiB", double(bytes) / 1048576.0);
  return text;
}

const char* Met(bool met) { return met ? "ok" : "MISSED"; }

}  // namespace

bool SoakReport::TargetsMet() const {
  return corruptAccepted == 0 && hangs == 0 && failedLeavingFile == 0 && unrecovered == 0 &&
         mostThreads <= threadBound &&
         (!judgeMemory || peakResident <= memoryBound);
}

std::vector<std::string> SoakReport::Summary() const {
  std::vector<std::string> lines;
  lines.push_back("seed " + std::to_string(seed) + ": " + std::to_string(finished) + " of " + std::to_string(planned) +
                  " downloads ended" + (finished < planned ? " (the rest left out by the time limit)" : ""));
  lines.push_back("  right file:                         " + std::to_string(rightFile));
  std::string byStatus;
  int failed = 0;
  for (const auto& [status, count] : failures) {
    byStatus += " status " + std::to_string(status) + " x" + std::to_string(count) + ";";
    failed += count;
  }
  lines.push_back("  failure status:                     " + std::to_string(failed) + (byStatus.empty() ? "" : " (") +
                  byStatus + (byStatus.empty() ? "" : " )"));
  lines.push_back("  other file where only a digest tells: " + std::to_string(undetectableAccepted) +
                  " accepted (no MD5; same size, or the smaller of two addresses' sizes)");
  lines.push_back("  corrupt file accepted:              " + std::to_string(corruptAccepted) + "  " +
                  Met(corruptAccepted == 0));
  lines.push_back("  hangs past the bound:               " + std::to_string(hangs) + "  " + Met(hangs == 0));
  lines.push_back("  failed, file left under its name:   " + std::to_string(failedLeavingFile) + "  " +
                  Met(failedLeavingFile == 0));
  lines.push_back("  failed where the engine recovers:   " + std::to_string(unrecovered) + "  " + Met(unrecovered == 0));
  lines.push_back("  most threads:                       " + std::to_string(mostThreads) + " (bound " +
                  std::to_string(threadBound) + " = " + std::to_string(threadsBefore) + " before + " +
                  std::to_string(threadBound - threadsBefore) + " engine)  " + Met(mostThreads <= threadBound));
  std::string memory = "  peak resident memory:               " + Mib(peakResident) + " (bound " + Mib(memoryBound) +
                       " = " + Mib(residentBefore) + " before + " + Mib(rangeBuffers) + " range buffers + " +
                       Mib(kMemoryAllowance) + " + " + Mib(ownData) + " soak's own copies)  ";
  lines.push_back(memory + (judgeMemory ? Met(peakResident <= memoryBound) : "not judged under a sanitizer"));
  for (const std::string& line : faultsSeen) lines.push_back("  " + line);
  lines.push_back(TargetsMet() ? "all targets met" : "TARGETS MISSED");
  return lines;
}

}  // namespace kiv_soak
