/*
 * Tests BuildInstallLine by whole expected lines for each kind, by the derived paths and log
 * lines, and by feeding values and paths meant to add switches or end quotes. UserRun gives every
 * case the same language, temp folder, window and product folder, so each case only sets what it
 * tests.
 */
#include "manager/install_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// A run with the language ENG, the window 0x1A2B and the folders of a user.
InstallLineInput UserRun(int kind, int taskId) {
  InstallLineInput in;
  in.kind = kind;
  in.taskId = taskId;
  in.langCode = L"ENG";
  in.tempFolder = L"C:\\Users\\me\\AppData\\Local\\Temp\\";
  // Appears in the lines as /KIVWIN=1A2B, upper-case hex without a prefix.
  in.windowHandle = 0x1A2B;
  in.productFolder = L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\";
  in.productExe = L"Inkwell.exe";
  return in;
}

TEST(InstallCommandLine, EveryKindGetsItsLineInTheOrderOfItsSteps) {
  // The quoted log path that task 1234 gets from the temp folder.
  const std::wstring log1234 = L"\"C:\\Users\\me\\AppData\\Local\\Temp\\KIV-1234.log\"";
  const std::wstring productDir = L"\"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\\"";
  const std::wstring mossDir = L"\"C:\\Program Files\\Tarnwick\\Tarnwick Mosswell\\\"";
  struct Case {
    const char* name;
    InstallLineInput in;
    std::wstring line;
    std::wstring installDir;
  };
  std::vector<Case> cases;
  // The .NET line is fixed and ends with a blank; no folder is set.
  cases.push_back({".NET", UserRun(0, 9876), L"/VERYSILENT /NOPAGE ", L""});

  InstallLineInput product = UserRun(2, 1234);
  product.isStartupProduct = true;
  cases.push_back({"product, the startup product", product,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=" + log1234 + L" /installpath: " + productDir + L" /DIR=" +
                       productDir + L" /KIVWIN=1A2B /PID=1234",
                   L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\"});

  // Adds scene code, token and clipboard tag, which follow /PID in that order, the tag as a bare
  // word at the end.
  InstallLineInput full = product;
  full.sceneCode = L"demo_default";
  full.productInstallArg = L"tk-77";
  full.clipboardTag = L"INK-4711";
  cases.push_back({"product with scene code, token and clipboard tag", full,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=" + log1234 + L" /installpath: " + productDir + L" /DIR=" +
                       productDir + L" /KIVWIN=1A2B /PID=1234 /SCENE_CODE=demo_default " +
                       L"/TOKEN_PRODUCTINSTALL_ARG=tk-77 INK-4711",
                   L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\"});

  // Not the startup product, so the product installs into the startup dependent's folder.
  InstallLineInput intoDependent = UserRun(2, 1234);
  intoDependent.startupDependentFolder = L"C:\\Program Files\\Tarnwick\\Tarnwick Mosswell\\";
  cases.push_back({"product installed into the startup dependent's folder", intoDependent,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=" + log1234 + L" /installpath: " + mossDir + L" /DIR=" +
                       mossDir + L" /KIVWIN=1A2B /PID=1234",
                   L"C:\\Program Files\\Tarnwick\\Tarnwick Mosswell\\"});

  // The task id equals kCompanionProductId, so /NOTRUN follows /PID although forkCompanion is not
  // set.
  InstallLineInput companion = UserRun(2, kCompanionProductId);
  companion.isStartupProduct = true;
  cases.push_back({"the companion as the product ends with /NOTRUN", companion,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=\"C:\\Users\\me\\AppData\\Local\\Temp\\KIV-10819.log\"" +
                       std::wstring(L" /installpath: ") + productDir + L" /DIR=" + productDir +
                       L" /KIVWIN=1A2B /PID=10819 /NOTRUN",
                   L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\"});

  // A dependent line ignores scene code and clipboard tag whatever their value, but takes the
  // token; not being the startup product it gets no folder switches.
  InstallLineInput dependent = UserRun(1, 77);
  dependent.productInstallArg = L"tk";
  dependent.sceneCode = L"never";
  dependent.clipboardTag = L"INK-never";
  cases.push_back({"a dependent gets no folder, scene code or clipboard tag", dependent,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=\"C:\\Users\\me\\AppData\\Local\\Temp\\KIV-77.log\" "
                   L"/KIVWIN=1A2B /PID=77 /TOKEN_PRODUCTINSTALL_ARG=tk",
                   L""});

  // For a dependent the folder switches come after /PID, and fork mode adds /NOTRUN and the quoted
  // host-info path, whose blank stays inside the quotes.
  InstallLineInput startupDependent = UserRun(1, 10819);
  startupDependent.isStartupProduct = true;
  startupDependent.startupDependentFolder = L"C:\\Program Files\\Tarnwick\\Tarnwick Mosswell\\";
  startupDependent.forkCompanion = true;
  startupDependent.hostInfoPath = L"C:\\Users\\me\\AppData\\Local\\Temp\\host info.json";
  cases.push_back({"the startup dependent in fork mode", startupDependent,
                   L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=\"C:\\Users\\me\\AppData\\Local\\Temp\\KIV-10819.log\" "
                   L"/KIVWIN=1A2B /PID=10819 /installpath: " +
                       mossDir + L" /DIR=" + mossDir +
                       L" /NOTRUN /HOSTINFOPATH=\"C:\\Users\\me\\AppData\\Local\\Temp\\host info.json\"",
                   L"C:\\Program Files\\Tarnwick\\Tarnwick Mosswell\\"});

  // Every case must build, and both the line and the install folder must match.
  for (const Case& c : cases) {
    InstallLine line = BuildInstallLine(c.in);
    EXPECT_TRUE(line.ok) << c.name;
    EXPECT_EQ(line.commandLine, c.line) << c.name;
    EXPECT_EQ(line.installDir, c.installDir) << c.name;
  }
}

// Checks the fields other than commandLine: the exe path, the product's log path, the recorded
// token and the exact log lines.
TEST(InstallCommandLine, TheProductsPathsAndLogLinesFollowItsLine) {
  InstallLineInput in = UserRun(2, 1234);
  in.isStartupProduct = true;
  in.productInstallArg = L"tk-77";
  InstallLine line = BuildInstallLine(in);
  EXPECT_EQ(line.productExePath, L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\Inkwell.exe");
  EXPECT_EQ(line.packageLogPath, L"C:\\Users\\me\\AppData\\Local\\Temp\\KIV-1234.log");
  EXPECT_EQ(line.token, L"tk-77");
  EXPECT_EQ(line.logLines, (std::vector<std::string>{"[INFO] BuildInstallPara, product startup=[1].",
                                                     "[INFO] BuildInstallPara product arg."}));
  // The same input as a dependent: the exe path follows startupDependentFolder and packageLogPath
  // stays empty, as only the product line sets it.
  in.kind = 1;
  in.startupDependentFolder = L"C:\\D\\";
  line = BuildInstallLine(in);
  EXPECT_EQ(line.productExePath, L"C:\\D\\Inkwell.exe");
  EXPECT_EQ(line.packageLogPath, L"");
  EXPECT_EQ(line.logLines, (std::vector<std::string>{"[INFO] BuildInstallPara dependent startup=[1].",
                                                     "[INFO] BuildInstallPara dependent arg."}));
}

// Values from the server's answer, the configuration or the clipboard that
// could add a switch to the elevated package's line, or end its quotes.
TEST(InstallCommandLine, ValuesThatCouldAddASwitchAreLeftOut) {
  // Each value goes into all four outside fields at once; it must appear nowhere in the line and
  // each field must log its warning.
  const std::wstring hostile[] = {
      L"INK-1 /DIR=C:\\Windows",  // a blank starts another switch
      L"a\"b",                    // a quote ends the quoted path before it
      L"INK/DIR=x",               // a slash names a switch to parsers that search for it
      L"tab\tnext",
      L"line\r\nnext",
      std::wstring(261, L'a'),
      L"caf\u00e9",
  };
  for (const std::wstring& value : hostile) {
    InstallLineInput in = UserRun(2, 1234);
    in.isStartupProduct = true;
    in.clipboardTag = value;
    in.productInstallArg = value;
    in.sceneCode = value;
    in.langCode = value;
    InstallLine line = BuildInstallLine(in);
    ASSERT_TRUE(line.ok);
    EXPECT_EQ(line.commandLine.find(value), std::wstring::npos);
    EXPECT_EQ(line.token, L"");
    for (const char* what : {"language code", "scene code", "token", "clipboard tag"}) {
      EXPECT_THAT(line.logLines,
                  Contains(std::string("[WARN] BuildInstallPara, ") + what + " left out: not a plain word."));
    }
  }
  // Every allowed punctuation mark, and exactly 260 characters, still count as plain.
  EXPECT_TRUE(SwitchValueIsPlain(L"a-Z_0.9:,=+~@#"));
  EXPECT_TRUE(SwitchValueIsPlain(std::wstring(260, L'a')));
}

TEST(InstallCommandLine, APathThatCanNotStayOneQuotedWordStopsTheLine) {
  // Each path member in turn gets a value whose quote would close the quoted path and add a /DIR
  // switch; the line must not be built at all.
  for (std::wstring InstallLineInput::*path :
       {&InstallLineInput::tempFolder, &InstallLineInput::productFolder, &InstallLineInput::startupDependentFolder,
        &InstallLineInput::hostInfoPath}) {
    InstallLineInput in = UserRun(2, 1234);
    in.isStartupProduct = true;
    in.*path = L"C:\\x\" /DIR=\"C:\\Windows\\";
    InstallLine line = BuildInstallLine(in);
    EXPECT_FALSE(line.ok);
    EXPECT_EQ(line.commandLine, L"");
  }
  EXPECT_FALSE(PathIsQuotable(L"C:\\a\x01"));
  // Blanks, parentheses and non-ASCII letters are allowed in paths, since only quotes and control
  // characters are refused.
  EXPECT_TRUE(PathIsQuotable(L"C:\\Program Files (x86)\\Tärnwick\\"));
}

}  // namespace
