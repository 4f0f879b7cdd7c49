/*
 * Checks the candidate list built from a package log. It also checks, case by case, which paths
 * the upload scope admits, including other spellings of the same file and forms that are refused
 * outright.
 */
#include "service/log_upload_scope.h"

#include <gtest/gtest.h>

namespace {

TEST(LogUploadScopeTest, PackageLogCandidatesAreTheLogAndItsThreeSiblings) {
  EXPECT_EQ(PackageLogCandidates(L"C:\\t\\pkg.log"),
            (std::vector<std::wstring>{L"C:\\t\\pkg.log", L"C:\\t\\pkg.SubPack1.log", L"C:\\t\\pkg.SubPack2.log",
                                       L"C:\\t\\pkg.SubPack3.log"}));
  EXPECT_TRUE(PackageLogCandidates(L"").empty());
  // Three units is shorter than the four dropped to make a stem, so only the path itself comes
  // back.
  EXPECT_EQ(PackageLogCandidates(L"a.l"), (std::vector<std::wstring>{L"a.l"}));
}

TEST(LogUploadScopeTest, OnlyTheLogFolderAndTheRecordedPackageLogsQualify) {
  LogUploadScope scope;
  scope.logFolder = L"C:\\Temp\\Tarnwick\\KIV\\";
  scope.packageLog = L"D:\\Pkg\\setup.log";
  struct Case {
    const wchar_t* path;
    bool allowed;
  } cases[] = {
      {L"C:\\Temp\\Tarnwick\\KIV\\twKIV.log", true},
      {L"C:\\Temp\\Tarnwick\\KIV\\old\\twKIV.1.log", true},
      {L"c:/temp/tarnwick/kiv//TWKIV.LOG", true},  // as Windows resolves it
      {L"D:\\Pkg\\setup.log", true},
      {L"d:\\pkg\\SETUP.SubPack3.log", true},
      {L"D:\\Pkg\\setup.SubPack4.log", false},
      {L"D:\\Pkg\\other.log", false},
      {L"C:\\Temp\\Tarnwick\\KIV", false},  // the folder itself
      {L"C:\\Temp\\Tarnwick\\KIV\\", false},
      {L"C:\\Temp\\Tarnwick\\KIV2\\x.log", false},  // a sibling sharing the prefix
      {L"C:\\Temp\\Tarnwick\\KIV\\..\\secret.txt", false},
      {L"C:\\Temp\\Tarnwick\\KIV\\.\\twKIV.log", false},
      {L"C:\\Temp\\Tarnwick\\KIV\\twKIV.log:hidden", false},  // a stream
      {L"\\\\server\\share\\Temp\\Tarnwick\\KIV\\twKIV.log", false},
      {L"\\\\?\\C:\\Temp\\Tarnwick\\KIV\\twKIV.log", false},
      {L"twKIV.log", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // The wide path is narrowed unit by unit only to name the failing case in the message.
    EXPECT_EQ(IsUploadAllowed(c.path, scope), c.allowed) << std::string(c.path, c.path + wcslen(c.path));
  }
  LogUploadScope noFolder;
  // A default scope has an empty folder and no package log, so neither rule can admit anything.
  EXPECT_FALSE(IsUploadAllowed(L"C:\\twKIV.log", noFolder)) << "an empty scope allows nothing";
}

}  // namespace
