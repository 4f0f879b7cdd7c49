// The disk clean-up tool on the simulated machine: which program the shell
// is asked to run, on 32-bit and 64-bit Windows.
#include "system/disk_cleanup.h"

#include <gtest/gtest.h>

#include "platform/testing/journal_entries.h"
#include "platform/testing/machine_fixture.h"
#include "tools/testprogs/test_programs.h"

namespace {

using platform::testing::JournalEntries;

class DiskCleanupTest : public platform::testing::SimMachineTest {};

TEST_F(DiskCleanupTest, RunsTheNativeToolByItsFullPathForTheFoldersDrive) {
  struct Case {
    const char* os;
    const char* tool;
  };
  const Case cases[] = {
      {R"({"bits": 64, "wow64": true})", "C:\\Windows\\Sysnative\\cleanmgr.exe"},
      {R"({"bits": 32, "wow64": false})", "C:\\Windows\\System32\\cleanmgr.exe"},
  };
  for (const Case& c : cases) {
    // A planted copy in the installer's folder, which a search by name
    // would try first, and a "windir" that points there.
    UseProfile(std::string("{\"os\": ") + c.os + R"(, "env": {"windir": "C:\\Users\\me\\Downloads"}, )" +
               testprogs::ProgramsMember({{c.tool, "exit_with"},
                                          {"C:\\Users\\me\\Downloads\\cleanmgr.exe", "exit_with"},
                                          {"C:\\Users\\me\\Downloads\\System32\\cleanmgr.exe", "exit_with"},
                                          {"C:\\Users\\me\\Downloads\\Sysnative\\cleanmgr.exe", "exit_with"}}) +
               "}");
    EXPECT_EQ(RunDiskCleanup(L"D:\\Games\\Tarn\\"), 0) << c.tool;
    auto starts = JournalEntries("process_start");
    ASSERT_EQ(starts.size(), 1u) << c.tool;
    EXPECT_EQ(starts[0]["file"], c.tool);
    EXPECT_EQ(starts[0]["parameters"], "/d D:");
    EXPECT_EQ(starts[0]["verb"], "runas");
  }
}

TEST_F(DiskCleanupTest, AMissingToolIsReportedNotSearchedFor) {
  UseProfile("{" + testprogs::ProgramsMember({{"C:\\Users\\me\\Downloads\\cleanmgr.exe", "exit_with"}}) + "}");
  EXPECT_LT(RunDiskCleanup(L"C:\\Tarn\\"), 0);
  EXPECT_TRUE(JournalEntries("process_start").empty());
}

}  // namespace
