// Private folders and folder trust, on the simulated machine and the real one.
#include "platform/folder_security.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

class FolderSecurityTest : public testing::MachineTest {};

// The first create is asserted, so Download must not exist under Scratch() yet.
TEST_F(FolderSecurityTest, APrivateFolderIsMadeOnceAndIsTheInstallersOwn) {
  const std::wstring folder = Scratch() + L"Download";
  ASSERT_TRUE(CreatePrivateDirectory(folder));
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(CreatePrivateDirectory(folder)) << "an existing folder is not taken as made";
  EXPECT_EQ(CheckFolderTrust(folder), FolderTrust::kTrusted);
  EXPECT_TRUE(WriteWholeFile(folder + L"\\pkg.exe", "x")) << "the owner can still use it";
  EXPECT_FALSE(CreatePrivateDirectory(Scratch() + L"missing\\Download")) << "the parent must exist";
  // A missing folder has no owner to read, so it is kUnknown rather than foreign.
  EXPECT_EQ(CheckFolderTrust(Scratch() + L"missing"), FolderTrust::kUnknown);
  // The file goes first because RemoveDirectoryAt needs an empty folder.
  DeleteFileAt(folder + L"\\pkg.exe");
  RemoveDirectoryAt(folder);
}

}  // namespace
}  // namespace platform
