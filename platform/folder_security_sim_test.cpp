// Folder trust on the simulated machine: the host's owner and mode of the
// sandbox folder stand for the Windows owner and access list.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folder_security.h"
#include "platform/sim/machine.h"
#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

class FolderSecuritySimTest : public testing::MachineTest {
 protected:
  std::string Host(const std::wstring& path) {
    std::string host;
    EXPECT_TRUE(sim::HostPathOf(path, &host));
    return host;
  }
};

TEST_F(FolderSecuritySimTest, APrivateFolderGivesOthersNoAccess) {
  const mode_t old = umask(0);  // even a permissive umask leaves it private
  ASSERT_TRUE(CreatePrivateDirectory(Scratch() + L"Download"));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(Host(Scratch() + L"Download").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FolderSecuritySimTest, FoldersOfOtherAccountsOrBehindALinkAreNotTrusted) {
  ASSERT_TRUE(CreateDirectoryAt(Scratch() + L"elsewhere"));
  ASSERT_EQ(symlink(Host(Scratch() + L"elsewhere").c_str(), Host(Scratch() + L"Download").c_str()), 0);
  EXPECT_EQ(CheckFolderTrust(Scratch() + L"Download"), FolderTrust::kReparsePoint);

  ASSERT_TRUE(CreateDirectoryAt(Scratch() + L"theirs"));
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
  ASSERT_EQ(chown(Host(Scratch() + L"theirs").c_str(), 65534, 65534), 0);
  EXPECT_EQ(CheckFolderTrust(Scratch() + L"theirs"), FolderTrust::kForeignOwner);
}

}  // namespace
}  // namespace platform
