/*
 * Drives the soak: Run starts the package host child and shortens the engine's timings. It then
 * keeps up to options.parallel downloads in flight through one DownloaderManager until the plan or
 * the time limit is used up. FinalEvents collects endings from engine callbacks, and the loop
 * takes them every 100 ms. Conclude judges each ending against the package, and runs past the hang
 * bound are given up. A ThreadCensus samples the thread count meanwhile, and the thread and memory
 * bounds are computed into the report at the end.
 */
#include "tools/kiv_soak/soak_driver.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/downloader_manager.h"
#include "engine/event_lines.h"
#include "engine/file_helpers.h"
#include "engine/md5.h"
#include "engine/multi_downloader.h"
#include "engine/range_plan.h"
#include "engine/range_transfer.h"
#include "platform/files.h"
#include "platform/testing/process_census.h"
#include "system/text_convert.h"
#include "tools/kiv_soak/soak_host_process.h"
#include "tools/kiv_soak/soak_plan.h"

namespace kiv_soak {
namespace {

using Clock = std::chrono::steady_clock;

// Short stall and low-speed limits and attempt pauses, as the engine's
// fault tests use: the shipped ones (10 s, 60 s, 5 s) would make each
// fault cost a minute.
const ns_VYN::RangeTiming kSoakTiming{1, 3, 2};
constexpr auto kSoakAttemptPause = std::chrono::milliseconds(50);
// How long a download given up as hung may take to end once removed.
constexpr auto kRemoveLimit = std::chrono::seconds(15);

// The final status and the attempts of every task, as they arrive.
class FinalEvents : public ns_VYN::EventLines {
 public:
  // Event text lines are dropped; only the overrides below are used.
  FinalEvents() : EventLines([](const std::string&) {}) {}

  void OnSuccess(int taskId) override { Finish(taskId, 0); }
  void OnFailed(int taskId, int status) override { Finish(taskId, status); }
  // Stores attempt + 1 as the count so far; e.g. the end of attempt 0 records 1, and the last
  // attempt to end wins.
  void OnAttemptEnd(int taskId, int attempt, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    attempts_[taskId] = attempt + 1;
  }
  // Waits up to `limit` for any final status, then gives those that came.
  std::map<int, int> TakeFinals(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns early once any ending is queued; on timeout the map may be empty, and the swap hands
    // over every queued ending at once.
    changed_.wait_for(lock, limit, [this] { return !finals_.empty(); });
    std::map<int, int> taken;
    taken.swap(finals_);
    return taken;
  }
  int Attempts(int taskId) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] yields 0 for a task none of whose attempts ended.
    return attempts_[taskId];
  }

 private:
  void Finish(int taskId, int status) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finals_[taskId] = status;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, int> finals_;
  std::map<int, int> attempts_;
};

// Follows the process's thread count every 5 ms until destroyed.
class ThreadCensus {
 public:
  ThreadCensus() : thread_([this] { Follow(); }) {}
  ~ThreadCensus() {
    stop_ = true;
    thread_.join();
  }
  int Most() const { return most_; }

 private:
  void Follow() {
    while (!stop_) {
      most_ = std::max(most_.load(), platform::testing::ThreadsOfThisProcess());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::thread thread_;
};

// Task ids start at 1, so plan index 0 is task 1; Run maps back with taskId - 1.
int TaskIdOf(const SoakRun& run) { return run.index + 1; }

class Soak {
 public:
  Soak(const SoakOptions& options, const std::function<void(const std::string&)>& say)
      : options_(options), say_(say), plan_(MakeSoakPlan(options.seed, options.runs)) {}

  SoakReport Run();

 private:
  struct InFlight {
    Clock::time_point started;
    bool givenUp = false;
  };
  void StartRun(const SoakRun& run);
  void Conclude(const SoakRun& run, int status, const InFlight& flight);
  void GiveUp(const SoakRun& run, InFlight* flight);
  std::wstring SavedPath(const SoakRun& run) const {
    return options_.saveFolder + Utf8ToWide(PathOf(run).substr(1));
  }

  const SoakOptions& options_;
  const std::function<void(const std::string&)>& say_;
  std::vector<SoakRun> plan_;
  SoakReport report_;
  uint16_t port_ = 0;
  FinalEvents events_;
  std::unique_ptr<ns_VYN::DownloaderManager> manager_;
};

SoakReport Soak::Run() {
  report_.seed = options_.seed;
  report_.planned = options_.runs;
  report_.judgeMemory = options_.judgeMemory;
  SoakHostProcess host;
  std::string error;
  // The child must outlive the last possible start plus a full hang and removal, with a minute to
  // spare; e.g. 240 + 60 + 15 + 60 = 375 s with the defaults.
  const auto lifetime = options_.timeLimit + options_.hangBound + kRemoveLimit + std::chrono::seconds(60);
  if (!host.Start(options_.hostProgram, options_.seed, options_.runs, std::chrono::duration_cast<std::chrono::seconds>(lifetime),
                  options_.workFolder + "/host.out", &error)) {
    report_.faultsSeen.push_back(error);
    report_.hangs = options_.runs;  // nothing could be tried: no target can be met
    return report_;
  }
  port_ = host.Port();
  // Set before any download starts, so every run uses the short timings.
  ns_VYN::OverrideRangeTimingForTesting(kSoakTiming);
  ns_VYN::OverrideAttemptPauseForTesting(kSoakAttemptPause);
  // The trailing backslash is dropped to name the folder itself.
  platform::CreateDirectoryAt(options_.saveFolder.substr(0, options_.saveFolder.size() - 1));

  // The +1 counts the ThreadCensus thread started just below, so mostThreads and threadsBefore
  // count alike.
  report_.threadsBefore = platform::testing::ThreadsOfThisProcess() + 1;  // with the census's own
  report_.residentBefore = platform::testing::ResidentBytes();
  {
    ThreadCensus census;
    manager_ = std::make_unique<ns_VYN::DownloaderManager>();
    manager_->SetCallBack(&events_);
    const Clock::time_point start = Clock::now();
    std::map<int, InFlight> inFlight;  // by plan index
    size_t next = 0;
    // Continues while downloads remain in flight even after the time limit; new ones start only
    // before it.
    while (!inFlight.empty() || (next < plan_.size() && Clock::now() - start < options_.timeLimit)) {
      while (int(inFlight.size()) < options_.parallel && next < plan_.size() &&
             Clock::now() - start < options_.timeLimit) {
        StartRun(plan_[next]);
        inFlight[int(next++)] = InFlight{Clock::now()};
      }
      // Waits up to 100 ms, which also paces the hang checks below.
      for (const auto& [taskId, status] : events_.TakeFinals(std::chrono::milliseconds(100))) {
        auto flight = inFlight.find(taskId - 1);
        // Endings for tasks no longer in flight, such as ones already written off as hung, are
        // ignored.
        if (flight == inFlight.end()) continue;
        Conclude(plan_[size_t(flight->first)], status, flight->second);
        inFlight.erase(flight);
      }
      for (auto it = inFlight.begin(); it != inFlight.end();) {
        const auto age = Clock::now() - it->second.started;
        // The first pass past the bound removes the task; the entry stays so that its ending can
        // still be concluded within kRemoveLimit.
        if (!it->second.givenUp && age > options_.hangBound) GiveUp(plan_[size_t(it->first)], &it->second);
        if (!it->second.givenUp || age <= options_.hangBound + kRemoveLimit) {
          ++it;
          continue;
        }
        // A download that does not even end when removed is left behind.
        report_.faultsSeen.push_back("run " + std::to_string(it->first) + " [" + Describe(plan_[size_t(it->first)]) +
                                     "]: HUNG, and did not end once removed");
        say_(report_.faultsSeen.back());
        ++report_.finished;
        it = inFlight.erase(it);
      }
    }
    manager_->Shutdown();
    manager_.reset();
    report_.mostThreads = census.Most();
  }
  // E.g. with parallel 4, the bound is the threads before, plus the engine's fixed threads, plus 4
  // times each download's range threads and own threads.
  report_.threadBound = report_.threadsBefore + kEngineThreads +
                        options_.parallel * (ns_VYN::kMaxParallelRanges + kThreadsPerDownload);
  int64_t largest = 0;
  for (const SoakRun& run : plan_) largest = std::max(largest, run.size);
  report_.rangeBuffers = int64_t{options_.parallel} * ns_VYN::kMaxParallelRanges * ns_VYN::kMaxBufferSize;
  report_.ownData = 2 * largest;  // the package and the file read back
  report_.memoryBound = report_.residentBefore + report_.rangeBuffers + kMemoryAllowance + report_.ownData;
  report_.peakResident = platform::testing::PeakResidentBytes();
  return report_;
}

void Soak::StartRun(const SoakRun& run) {
  // The digest is upper-case hex of the package, or empty for runs without one.
  const std::string md5 = run.withMd5 ? ns_VYN::Md5HexUpper(PackageBytes(run)) : "";
  // The save folder is passed without its trailing backslash; TaskIdOf(run) ties the callbacks
  // back to this run.
  manager_->AddTask(Utf8ToWide(UrlOf(run, port_)).c_str(), options_.saveFolder.substr(0, options_.saveFolder.size() - 1).c_str(),
                    L"", TaskIdOf(run), L"1.0.0.1", Utf8ToWide(md5).c_str(), 0);
}

void Soak::Conclude(const SoakRun& run, int status, const InFlight& flight) {
  const double seconds = std::chrono::duration<double>(Clock::now() - flight.started).count();
  const std::wstring path = SavedPath(run);
  std::string verdict;
  bool fault = true;  // the engine did wrong: the line goes into the summary too
  // A given-up run is a fault however it ended, as it already passed the hang bound.
  if (flight.givenUp) {
    verdict = "HUNG, ended " + std::to_string(status) + " once removed";
  } else if (status == 0) {
    std::string saved;
    platform::ReadWholeFile(path, &saved);
    // Compares the saved bytes with the package regenerated from the run's seed.
    if (saved == PackageBytes(run)) {
      ++report_.rightFile;
      verdict = "right file";
      fault = false;
    } else if (run.UndetectableWithoutDigest()) {
      ++report_.undetectableAccepted;
      verdict = "other file accepted (only a digest could tell)";
      fault = false;
    } else {
      ++report_.corruptAccepted;
      verdict = "CORRUPT FILE ACCEPTED";
    }
  } else {
    // A failure status by itself is no fault unless the run was recoverable or the file was left
    // under its final name.
    ++report_.failures[status];
    verdict = "status " + std::to_string(status);
    fault = false;
    if (run.Recoverable()) {
      ++report_.unrecovered;
      verdict += ", NOT RECOVERED";
      fault = true;
    }
    if (platform::FileExists(path)) {
      ++report_.failedLeavingFile;
      verdict += ", FILE LEFT UNDER ITS NAME";
      fault = true;
    }
  }
  ++report_.finished;
  char timing[64];
  snprintf(timing, sizeof timing, "%d attempt(s), %.1f s", events_.Attempts(TaskIdOf(run)), seconds);
  const std::string line = "run " + std::to_string(run.index) + " [" + Describe(run) + "]: " + verdict + ", " + timing;
  if (fault) report_.faultsSeen.push_back(line);
  say_(line);
  // Removes the task, the saved file and its temporary file, so no run's files accumulate in the
  // save folder.
  manager_->RemoveTask(TaskIdOf(run));
  platform::DeleteFileAt(path);
  platform::DeleteFileAt(ns_VYN::TemporaryPathOf(path));
}

// Past the bound: counted as a hang and removed; its ending (status 13)
// still comes through Conclude.
void Soak::GiveUp(const SoakRun& run, InFlight* flight) {
  // The hang is counted here once; givenUp stops a second count on later passes.
  ++report_.hangs;
  flight->givenUp = true;
  manager_->RemoveTask(TaskIdOf(run));
}

}  // namespace

SoakReport RunSoak(const SoakOptions& options, const std::function<void(const std::string&)>& say) {
  return Soak(options, say).Run();
}

}  // namespace kiv_soak
