#include "manager/download_begin_event.h"

#include <gtest/gtest.h>

#include "manager/down_task.h"

namespace {

TEST(DownloadBeginEventTest, HostPartIsTheTextBetweenSchemeAndPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://dl.example.test/pkg/setup.exe", "dl.example.test"},
      {"http://127.0.0.2:8080/a", "127.0.0.2:8080"},
      {"http://host.test", "host.test"},
      {"http://user@host.test/x?y=/z", "user@host.test"},
      {"http:///path", ""},
      {"host.test/setup.exe", ""},
      {"", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(UrlHostPart(url), host) << url;
}

TEST(DownloadBeginEventTest, CarriesKindLabelHostResumeFlagAndFirstAttempt) {
  const struct {
    int kind;
    bool resuming;
    const char* type;
  } cases[] = {{kTaskDotNet, false, "donet"},
               {kTaskDependent, true, "depend"},
               {kTaskProduct, false, "product"},
               {7, false, "product"}};
  for (const auto& c : cases) {
    const DownloadEventRecord record = BeginDownloadEvent(c.kind, "https://cdn.test/p.exe", c.resuming);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.state, "begin");
    EXPECT_EQ(record.domain, "cdn.test");
    EXPECT_EQ(record.resumedown, c.resuming ? 1 : 0);
    EXPECT_EQ(record.times, 1);
    EXPECT_EQ(record.error_code, 0);
    EXPECT_EQ(record.duration, 0);
  }
}

}  // namespace
