/*
 * Tests for the package guard's checks: digest-list matching, plain file names, plain start
 * arguments, and the MD5 taken through an open file handle. The pure checks run from case tables.
 * The digest test uses the machine fixture's scratch folder for a real file.
 */
#include "manager/package_guard.h"

#include <gtest/gtest.h>

#include "engine/md5.h"
#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

namespace {

const char kDigest[] = "900150983CD24FB0D6963F7D28E17F72";  // MD5 of "abc"

// Each row gives a list, a digest and whether the list holds it. Rows cover trailing and leading
// commas, mixed letter case, a second entry, and a digest that is only the tail of a longer entry.
TEST(PackageGuardTest, DigestMustBeAWholeEntryOfTheList) {
  struct Case {
    const wchar_t* list;
    const char* digest;
    bool holds;
  } cases[] = {
      {L"900150983CD24FB0D6963F7D28E17F72,", kDigest, true},
      {L",900150983cd24fb0d6963f7d28e17f72", kDigest, true},  // letter case does not matter
      {L"11111111111111111111111111111111,900150983CD24FB0D6963F7D28E17F72", kDigest, true},
      {L"X900150983CD24FB0D6963F7D28E17F72", kDigest, false},  // part of a longer entry
      {L",", kDigest, false},
      {L"", kDigest, false},
      {L",", "", false},  // an unreadable file matches no list
      {L"ABC,", "ABC", false},
  };
  // The last row shows that a string listed whole is still refused when it is not a 32-digit
  // digest.
  for (const Case& c : cases) EXPECT_EQ(DigestListHolds(c.list, c.digest), c.holds) << c.list;
  // Lists made only of separators, or empty, name no digest. A single short entry is enough to
  // count.
  EXPECT_FALSE(DigestListNamesAny(L","));
  EXPECT_FALSE(DigestListNamesAny(L""));
  EXPECT_TRUE(DigestListNamesAny(L",A"));
}

TEST(PackageGuardTest, PlainFileNamesOnly) {
  // Dots inside a name and non-ASCII letters are allowed. Only a name that is exactly "." or ".."
  // is refused.
  for (const wchar_t* name : {L"Inkwell.exe", L"T\u00e4rnwick Ink.exe", L"a..b.exe"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  // Both separator kinds, a drive-relative name, a stream colon, a share path, a quote and a
  // control character are each refused.
  for (const wchar_t* name :
       {L"", L".", L"..", L"..\\cmd.exe", L"bin\\ink.exe", L"bin/ink.exe", L"C:ink.exe",
        L"C:\\Windows\\System32\\cmd.exe", L"ink.exe:stream", L"\\\\host\\share\\x.exe", L"ink\".exe", L"ink\t.exe"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(PackageGuardTest, StartArgumentsArePlainWordsWithoutSwitches) {
  // The expectations allow blanks between words and a hyphen inside a word.
  for (const wchar_t* args : {L"fromkiv", L"from kiv", L"lang=en-us channel.7", L"a,b"}) {
    EXPECT_TRUE(IsPlainStartArgument(args)) << args;
  }
  // A leading "-" or "/", quotes, a path, shell operators and a tab each make the arguments fail.
  for (const wchar_t* args : {L"", L"/S", L"fromkiv -install", L"-startmodel:floatmode", L"x \"C:\\evil.dll\"",
                              L"x C:\\evil.dll", L"a&b", L"a|b", L"a;b", L"a\tb"}) {
    EXPECT_FALSE(IsPlainStartArgument(args)) << args;
  }
  // One character over the 256 limit fails.
  EXPECT_FALSE(IsPlainStartArgument(std::wstring(257, L'a')));
}

class PackageGuardFileTest : public platform::testing::MachineTest {};

TEST_F(PackageGuardFileTest, LockedFileDigestReadsTheWholeFile) {
  const std::wstring path = Scratch() + L"p.bin";
  // The size is not a whole number of kilobytes, so the digest must include a final partial piece
  // of the file.
  std::string bytes(200 * 1024 + 3, 'x');
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
  // The file is opened for reading with read sharing only. The digest is then taken through this
  // handle, not by path.
  auto file =
      platform::OpenFile(path, platform::kAccessRead, platform::kShareRead, platform::FileDisposition::kOpenExisting);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(LockedFileMd5(*file), ns_VYN::Md5HexUpper(bytes));
}

}  // namespace
