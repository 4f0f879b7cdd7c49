// Test program: hold_file WINDOWS_PATH SHARE HOLD_MS
// Opens the existing file for reading with the share mode SHARE (the sum of
// 1 read, 2 write, 4 delete; 0 shares nothing), as a virus scanner opens a
// freshly written program, writes WINDOWS_PATH.held to say that it holds
// it, keeps it open HOLD_MS milliseconds and exits with 0; 1 when the file
// can not be opened.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  std::string arg = argv[1];
  std::wstring path(arg.begin(), arg.end());
  auto file = platform::OpenFile(path, platform::kAccessRead, static_cast<uint32_t>(atoi(argv[2])),
                                 platform::FileDisposition::kOpenExisting);
  if (!file || !platform::WriteWholeFile(path + L".held", "")) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(atoll(argv[3])));
  return 0;
}
