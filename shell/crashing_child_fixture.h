#pragma once
// Test fixture: the test program crash_with, which installs the crash
// handler and crashes, run as a child process; its log and its dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/machine_fixture.h"

class CrashingChildTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    program_ = TestProgram("crash_with");
    platform::DeleteFileAt(DumpPath());
  }
  void TearDown() override {
    platform::DeleteFileAt(DumpPath());
    platform::RemoveDirectoryAt(DumpPath());
    MachineTest::TearDown();
  }
  // Runs crash_with `kind`; its exit code.
  uint32_t Crash(const std::wstring& kind) {
    platform::ProcessStart start;
    start.commandLine = L"\"" + program_ + L"\" " + kind + L" \"" + LogPath() + L"\"";
    start.noWindow = true;
    start.show = 0;
    std::unique_ptr<platform::Process> process = platform::StartProcess(start);
    EXPECT_TRUE(process);
    if (!process) return 0;
    if (process->Wait(60000) != platform::WaitResult::kSignaled) {
      ADD_FAILURE() << "the crashing child did not end within 60 s";
      process->Terminate(1);  // not left running after the test
    }
    uint32_t code = 0;
    EXPECT_TRUE(process->GetExitCode(&code));
    return code;
  }
  std::wstring LogPath() { return Scratch() + L"crash.log"; }
  std::wstring DumpPath() const { return program_ + L".dmp"; }
  std::string LogText() {
    std::string text;
    platform::ReadWholeFile(LogPath(), &text);
    return text;
  }
  std::string DumpBytes() {
    std::string bytes;
    platform::ReadWholeFile(DumpPath(), &bytes);
    return bytes;
  }
  std::wstring program_;
};
