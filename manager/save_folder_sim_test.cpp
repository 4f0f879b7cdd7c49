// The save folder on the simulated machine where other accounts and links
// can be: folders they made are not taken, folders the installer makes are
// its own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "manager/save_folder.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/testing/machine_fixture.h"
#include "system/folders.h"

namespace {

constexpr const char* kTwoDisks = R"({"drives": {
  "C": {"type": "fixed", "quota_mb": 100},
  "D": {"type": "fixed", "quota_mb": 300}}})";

class SaveFolderSimTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override { UseProfile(kTwoDisks); }
  static std::string Host(const std::wstring& path) {
    std::string host;
    EXPECT_TRUE(platform::sim::HostPathOf(path, &host));
    return host;
  }
};

TEST_F(SaveFolderSimTest, TheFolderTheInstallerMakesIsPrivate) {
  ASSERT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"D:\\Tarnwick\\Download\\");
  struct stat st;
  for (const wchar_t* level : {L"D:\\Tarnwick", L"D:\\Tarnwick\\Download"}) {
    ASSERT_EQ(stat(Host(level).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "others have access to a level it made";
  }
}

TEST_F(SaveFolderSimTest, AFolderBehindALinkIsNotReused) {
  ASSERT_TRUE(CreateFolderChain(L"C:\\Elsewhere\\"));
  ASSERT_TRUE(CreateFolderChain(L"C:\\Tarnwick\\"));
  ASSERT_EQ(symlink(Host(L"C:\\Elsewhere").c_str(), Host(L"C:\\Tarnwick\\Download").c_str()), 0);
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"D:\\Tarnwick\\Download\\");
}

TEST_F(SaveFolderSimTest, FoldersOtherAccountsMadeAreNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
  ASSERT_TRUE(CreateFolderChain(L"C:\\Tarnwick\\Download\\"));
  ASSERT_EQ(chown(Host(L"C:\\Tarnwick\\Download").c_str(), 65534, 65534), 0);
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"D:\\Tarnwick\\Download\\") << "not reused";

  // The emptiest disk's folder exists already and is theirs: the next rule.
  ASSERT_EQ(chown(Host(L"D:\\Tarnwick\\Download").c_str(), 65534, 65534), 0);
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", true), L"C:\\Users\\me\\Downloads\\Tarnwick\\");
}

}  // namespace
