// Links and pipes planted at the staging file's place: things only a host
// file system lets a test make, so these run on the simulated machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/sim/machine.h"
#include "platform/testing/machine_fixture.h"
#include "system/text_convert.h"
#include "telemetry/staging_file.h"

namespace kiv_analytics {
namespace {

// Reads through the host file system, outside the simulation, to see what actually lies at a path
// or behind a link.
std::string HostRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the staging path in two forms: the simulated machine's UTF-8 path handed to StagingFile,
// and the matching host path where the test plants links and pipes.
class StagingFileSimTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const std::wstring path = Scratch() + L"kiv_analytics";
    utf8Path_ = WideToUtf8(path);
    ASSERT_TRUE(platform::sim::HostPathOf(Scratch(), &hostFolder_));
    host_ = hostFolder_ + "/kiv_analytics";
  }
  std::string utf8Path_;
  std::string hostFolder_;
  std::string host_;
};

// The link points at a file holding one valid record line; taking records must remove the link,
// and Replace after a fresh link must leave the target untouched and put a regular file in the
// link's place.
TEST_F(StagingFileSimTest, LinkAtTheStagingPathIsRemovedAndItsTargetNeverWritten) {
  const std::string victim = hostFolder_ + "/victim.txt";
  const std::string precious = "{\"keep\":1}\nnot a record\n";
  std::ofstream(victim, std::ios::binary) << precious;
  ASSERT_EQ(symlink(victim.c_str(), host_.c_str()), 0);

  StagingFile file(utf8Path_);
  file.TakeRecords(100);
  struct stat st;
  // lstat does not follow links, so its failure here means the link itself is gone.
  EXPECT_NE(lstat(host_.c_str(), &st), 0) << "the link stays";
  // A second link is planted to check that Replace also refuses to write through one.
  ASSERT_EQ(symlink(victim.c_str(), host_.c_str()), 0);
  EXPECT_TRUE(file.Replace({"{\"n\":1}"}));
  EXPECT_EQ(HostRead(victim), precious);
  ASSERT_EQ(lstat(host_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(HostRead(host_), "{\"n\":1}\n");
}

// First a dangling link and then a named pipe stand at the path; neither is read, and each time
// Replace leaves a plain file there.
TEST_F(StagingFileSimTest, DanglingLinkAndPipeAreNotReadAndAreReplacedByAPlainFile) {
  const std::string missing = hostFolder_ + "/elsewhere";
  ASSERT_EQ(symlink(missing.c_str(), host_.c_str()), 0);
  StagingFile file(utf8Path_);
  EXPECT_TRUE(file.TakeRecords(100).empty());
  EXPECT_TRUE(file.Replace({"{\"n\":2}"}));
  EXPECT_NE(access(missing.c_str(), F_OK), 0) << "written through the link";

  // The path now holds the plain file from Replace, which must go before the pipe can be made.
  ASSERT_EQ(unlink(host_.c_str()), 0);
  ASSERT_EQ(mkfifo(host_.c_str(), 0600), 0);
  EXPECT_TRUE(file.TakeRecords(100).empty());  // returns instead of waiting for a writer
  EXPECT_TRUE(file.Replace({"{\"n\":3}"}));
  EXPECT_EQ(HostRead(host_), "{\"n\":3}\n");
}

}  // namespace
}  // namespace kiv_analytics
