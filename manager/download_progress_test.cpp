/*
 * Checks AggregateProgress and AllDownloaded against a table of task lists, one row per case, with
 * the row's reason printed on any mismatch.
 */
#include "manager/download_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DownloadProgressTest, SumsEveryTaskAndCountsThoseUnderWay) {
  // 5 GiB exceeds a 32-bit int, so the row using it only passes when sizes and byte counts are
  // summed in 64 bits.
  constexpr int64_t k5GiB = int64_t{5} << 30;
  struct Case {
    const char* why;
    std::vector<TaskBytes> tasks;
    DownloadProgress expected;
    bool allDownloaded;
  };
  // Expected fields follow DownloadProgress order: totalBytes, doneBytes, taskCount,
  // tasksWithProgress, tasksFinished. An empty list counts as all downloaded, since 0 finished
  // equals 0 tasks and both sums are 0.
  const Case cases[] = {
      {"no tasks", {}, {0, 0, 0, 0, 0}, true},
      {"two tasks, only one started", {{1000, 400}, {0, 0}}, {1000, 400, 2, 1, 0}, false},
      {"a size known, nothing downloaded yet", {{1000, 0}, {500, 20}}, {1500, 20, 2, 1, 0}, false},
      {"sizes beyond 32 bits add up exactly", {{k5GiB, k5GiB - 1}, {k5GiB, 3}}, {2 * k5GiB, k5GiB + 2, 2, 2, 0}, false},
      {"the engine's -1 for an unknown size counts as 0", {{-1, -1}, {800, 800, true}}, {800, 800, 2, 1, 1}, false},
      // The byte sums agree while the second task has no size yet: not done.
      {"one finished, the other not sized yet", {{800, 800, true}, {0, 0}}, {800, 800, 2, 1, 1}, false},
      {"every task finished", {{800, 800, true}, {10, 10, true}}, {810, 810, 2, 2, 2}, true},
      {"finished without any size learned", {{0, 0, true}}, {0, 0, 1, 0, 1}, true},
  };
  for (const Case& c : cases) {
    const DownloadProgress got = AggregateProgress(c.tasks);
    EXPECT_EQ(got.totalBytes, c.expected.totalBytes) << c.why;
    EXPECT_EQ(got.doneBytes, c.expected.doneBytes) << c.why;
    EXPECT_EQ(got.taskCount, c.expected.taskCount) << c.why;
    EXPECT_EQ(got.tasksWithProgress, c.expected.tasksWithProgress) << c.why;
    EXPECT_EQ(got.tasksFinished, c.expected.tasksFinished) << c.why;
    EXPECT_EQ(got.AllDownloaded(), c.allDownloaded) << c.why;
  }
}

}  // namespace
