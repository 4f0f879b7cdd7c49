/*
 * Exercises the simulated process backend with a profile whose programs map points three Windows
 * paths at the host test programs exit_with and write_args. Programs are started with StartProcess
 * or ShellExecuteFile, and Finish waits up to ten seconds and reads the exit code. The tests
 * compare those codes, the lines write_args writes, and the journal's shell_open and process_start
 * entries. Other tests put packages into the sandbox, through WriteHostFile or the file
 * primitives, to check which files run themselves and which stay documents. The journal checks
 * count entries, so each test relies on the journal holding only its own.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/testing/journal_entries.h"
#include "platform/testing/machine_fixture.h"
#include "platform/win_error.h"
#include "tools/testprogs/test_programs.h"

namespace platform {
namespace {

using testing::JournalEntries;

class ProcessTest : public testing::SimMachineTest {
 protected:
  // cleanmgr.exe also maps onto exit_with, so the bare-name test can read back the code it passes
  // as a parameter.
  void SetUp() override {
    UseProfile("{" +
               testprogs::ProgramsMember({{"C:\\Tools\\exit_with.exe", "exit_with"},
                                          {"C:\\Tools\\write_args.exe", "write_args"},
                                          {"C:\\Windows\\System32\\cleanmgr.exe", "exit_with"}}) +
               "}");
  }

  std::unique_ptr<Process> Start(const std::wstring& commandLine) {
    ProcessStart start;
    start.commandLine = commandLine;
    start.noWindow = true;
    start.show = 0;
    return StartProcess(start);
  }

  // A wait that times out fails the expectation, but the code is still read; it would then be
  // kStillActive.
  static uint32_t Finish(Process& process) {
    EXPECT_EQ(process.Wait(10000), WaitResult::kSignaled);
    uint32_t code = 0;
    EXPECT_TRUE(process.GetExitCode(&code));
    return code;
  }

  // A copy of a host program inside the sandbox, executable there.
  std::string CopyIntoSandbox(const std::string& hostProgram, const std::string& relativePath) {
    std::ifstream in(hostProgram, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string path = WriteHostFile(relativePath, bytes.str());
    // The host needs the execute bit before the sandbox file itself can be taken as the program,
    // as process.h describes.
    chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ProcessTest, ExitCodesKeepAllThirtyTwoBits) {
  // 256 and 3000000000 have a low byte of 0, and 1603 has a low byte of 67. Each would lose bits
  // in the 8-bit status, so each comes back whole only through the exit-code file. -1073741819
  // read as unsigned is 0xC0000005.
  const std::pair<std::wstring, uint32_t> cases[] = {
      {L"0", 0},
      {L"255", 255},
      {L"256", 256},
      {L"3000000000", 3000000000u},
      {L"-1", 0xFFFFFFFFu},
      {L"-1073741819", 0xC0000005u},
      {L"1603", 1603},
  };
  for (const auto& [arg, expected] : cases) {
    auto process = Start(L"C:\\Tools\\exit_with.exe " + arg);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(Finish(*process), expected) << std::string(arg.begin(), arg.end());
  }
}

TEST_F(ProcessTest, RunningProcessIsStillActiveUntilTerminatedWithItsCode) {
  // The process reads kStillActive before any wait, and a 50 ms wait times out while it runs.
  auto process = Start(L"C:\\Tools\\exit_with 0 20000");  // ".exe" is implied
  ASSERT_NE(process, nullptr);
  uint32_t code = 0;
  ASSERT_TRUE(process->GetExitCode(&code));
  EXPECT_EQ(code, kStillActive);
  EXPECT_EQ(process->Wait(50), WaitResult::kTimeout);

  // The code given to Terminate comes back whole, although an 8-bit status could not hold
  // 0xFFFFFFFF.
  ASSERT_TRUE(process->Terminate(0xFFFFFFFFu));
  EXPECT_EQ(Finish(*process), 0xFFFFFFFFu);
  EXPECT_FALSE(process->Terminate(1));  // already ended
  EXPECT_EQ(GetLastErrorCode(), kErrorAccessDenied);
}

TEST_F(ProcessTest, ParametersReachTheProgramSplitByWindowsRules) {
  std::string out = Sandbox() + "/args.txt";
  ShellExecuteRequest request;
  request.file = L"C:\\Tools\\write_args.exe";
  request.parameters = L"\"" + std::wstring(out.begin(), out.end()) + L"\" plain \"two words\" a\\\"q \"end\\\\\"";
  request.wantProcess = true;
  ShellExecuteResult result;
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  ASSERT_NE(result.process, nullptr);
  EXPECT_EQ(Finish(*result.process), 0u);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "plain\ntwo words\na\"q\nend\\\n");
}

TEST_F(ProcessTest, ProgramsInTheSandboxRunThemselves) {
  // A package downloaded into the sandbox: a real executable ...
  CopyIntoSandbox(testprogs::HostPath("exit_with"), "C/Users/me/Downloads/setup.exe");
  // ... and a script that reports a 32-bit code through the exit-code file
  // (70000 ends in the byte 112).
  std::string script =
      WriteHostFile("C/pkg/stand in.exe", "#!/bin/sh\necho 70000 > \"$KIV_SIM_EXIT_CODE_FILE\"\nexit 112\n");
  chmod(script.c_str(), 0755);

  ShellExecuteRequest request;
  request.wantProcess = true;
  ShellExecuteResult result;
  request.file = L"C:\\users\\ME\\downloads\\SETUP.exe";  // case-blind like Windows
  request.parameters = L"42";
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  EXPECT_EQ(Finish(*result.process), 42u);

  // This is the sandbox file itself, space and all. 70000 mod 256 is 112, which matches the
  // script's exit status, so the file's full code is taken.
  request.file = L"C:\\pkg\\stand in.exe";
  request.parameters.clear();
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  EXPECT_EQ(Finish(*result.process), 70000u);
}

TEST_F(ProcessTest, DownloadedProgramRunsUnderAProgramNameOnly) {
  // Written through the file primitives, as a download is: no execute bit.
  std::ifstream in(testprogs::HostPath("exit_with"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ASSERT_TRUE(CreateDirectoryAt(L"C:\\dl"));
  // The same bytes go under a program name and a document name. Neither has the execute bit yet.
  ASSERT_TRUE(WriteWholeFile(L"C:\\dl\\setup.exe", bytes.str()));
  ASSERT_TRUE(WriteWholeFile(L"C:\\dl\\setup.dat", bytes.str()));

  ShellExecuteRequest request;
  request.verb = L"runas";
  request.file = L"C:\\dl\\setup.exe";
  request.parameters = L"42";
  request.wantProcess = true;
  ShellExecuteResult result;
  // runas goes through because this profile does not decline elevation.
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  ASSERT_NE(result.process, nullptr);
  EXPECT_EQ(Finish(*result.process), 42u);

  request.file = L"C:\\dl\\setup.dat";  // the same bytes under a document name stay a document
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  EXPECT_EQ(result.process, nullptr);
  // Only setup.exe started a process; setup.dat went to the shell as a document.
  EXPECT_EQ(JournalEntries("process_start").size(), 1u);
  // StartProcess has no document fallback, so the .dat name fails instead of opening.
  EXPECT_EQ(Start(L"C:\\dl\\setup.dat 1"), nullptr);
  EXPECT_EQ(GetLastErrorCode(), 193u);  // ERROR_BAD_EXE_FORMAT
}

TEST_F(ProcessTest, BareNameIsFoundOnThePath) {
  ShellExecuteRequest request;
  request.verb = L"runas";
  // With no folder and no extension, .exe is appended and the Path folders are searched. The
  // journaled file keeps the found path's lower-case system32, not the map's spelling.
  request.file = L"cleanmgr";
  request.parameters = L"7";
  request.wantProcess = true;
  ShellExecuteResult result;
  ASSERT_TRUE(ShellExecuteFile(request, &result));
  EXPECT_GT(result.instApp, 32);
  EXPECT_EQ(Finish(*result.process), 7u);
  auto starts = JournalEntries("process_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["file"], "C:\\Windows\\system32\\cleanmgr.exe");
  EXPECT_EQ(starts[0]["verb"], "runas");
}

TEST_F(ProcessTest, ShellOutcomesWithoutAProcess) {
  WriteHostFile("C/docs/readme.txt", "hello");
  WriteHostFile("C/pkg/broken.exe", "not a program");
  struct Case {
    std::wstring file;
    bool ok;
    uint32_t error;
    bool journaled;
  };
  // The URL and the text file are handed to the shell and journaled. broken.exe has a program name
  // but is neither ELF nor a #! script, so it fails rather than opening as a document. nosuchtool
  // is found in no Path folder.
  const Case cases[] = {
      {L"https://example.test/page?a=1", true, kErrorSuccess, true},
      {L"C:\\docs\\readme.txt", true, kErrorSuccess, true},
      {L"C:\\pkg\\missing.exe", false, kErrorFileNotFound, false},
      {L"C:\\pkg\\broken.exe", false, 193, false},  // ERROR_BAD_EXE_FORMAT
      {L"nosuchtool", false, kErrorFileNotFound, false},
  };
  for (const auto& c : cases) {
    // Counted before each case, so only that case's new entry is checked.
    size_t before = JournalEntries("shell_open").size();
    ShellExecuteRequest request;
    request.verb = L"open";
    request.file = c.file;
    // 4 must appear verbatim as the journal's show field.
    request.show = 4;
    request.wantProcess = true;
    ShellExecuteResult result;
    SCOPED_TRACE(std::string(c.file.begin(), c.file.end()));
    EXPECT_EQ(ShellExecuteFile(request, &result), c.ok);
    EXPECT_EQ(result.instApp > 32, c.ok);
    EXPECT_EQ(result.process, nullptr);
    if (!c.ok) {
      EXPECT_EQ(GetLastErrorCode(), c.error);
    }
    auto opens = JournalEntries("shell_open");
    ASSERT_EQ(opens.size(), before + (c.journaled ? 1 : 0));
    if (c.journaled) {
      EXPECT_EQ(opens.back()["file"], std::string(c.file.begin(), c.file.end()));
      EXPECT_EQ(opens.back()["verb"], "open");
      EXPECT_EQ(opens.back()["show"], "4");
    }
  }
  // No case, not even the successful ones, may start a process.
  EXPECT_TRUE(JournalEntries("process_start").empty());
}

TEST_F(ProcessTest, DeclinedElevationStartsNothing) {
  // This replaces the SetUp profile, so only exit_with is mapped here.
  UseProfile("{\"elevation\": \"decline\", " + testprogs::ProgramsMember({{"C:\\Tools\\exit_with.exe", "exit_with"}}) +
             "}");
  ShellExecuteRequest request;
  request.verb = L"runas";
  request.file = L"C:\\Tools\\exit_with.exe";
  request.parameters = L"0";
  request.wantProcess = true;
  ShellExecuteResult result;
  EXPECT_FALSE(ShellExecuteFile(request, &result));
  EXPECT_EQ(GetLastErrorCode(), kErrorCancelled);
  EXPECT_LE(result.instApp, 32);
  EXPECT_EQ(result.process, nullptr);
  EXPECT_TRUE(JournalEntries("process_start").empty());

  request.verb = L"open";  // no prompt without elevation
  EXPECT_TRUE(ShellExecuteFile(request, &result));
  EXPECT_EQ(Finish(*result.process), 0u);
}

TEST_F(ProcessTest, SnapshotListsLiveStartedProcessesWithImagePaths) {
  // The run is long enough to still be live for the first snapshot.
  auto process = Start(L"C:\\Tools\\exit_with.exe 0 20000");
  ASSERT_NE(process, nullptr);
  auto find = [](uint32_t id) {
    std::vector<ProcessEntry> entries;
    EXPECT_TRUE(SnapshotProcesses(&entries));
    auto it = std::find_if(entries.begin(), entries.end(), [id](const ProcessEntry& e) { return e.id == id; });
    return it == entries.end() ? std::wstring(L"(absent)") : it->imagePath;
  };
  EXPECT_EQ(find(process->Id()), L"C:\\Tools\\exit_with.exe");
  // The calling process is listed too, under the sim's image path for itself.
  EXPECT_EQ(find(CurrentProcessId()), L"C:\\Users\\me\\Downloads\\kiv.exe");
  ASSERT_TRUE(process->Terminate(1));
  EXPECT_EQ(Finish(*process), 1u);
  // Once ended, the process leaves the snapshot, even though its Process object still exists.
  EXPECT_EQ(find(process->Id()), L"(absent)");
}

}  // namespace
}  // namespace platform
