#pragma once
// What the running process holds, for the soak and benchmarks that hold the
// engine to its limits: its threads now, and its resident memory now and at
// its peak (the high-water mark the system keeps, so no sample can miss it).
#include <cstdint>

namespace platform::testing {

// Threads of this process now; 0 when they can not be counted.
int ThreadsOfThisProcess();
// Resident memory (working set) of this process now and its peak, in bytes;
// 0 when the system does not tell.
int64_t ResidentBytes();
int64_t PeakResidentBytes();

}  // namespace platform::testing
