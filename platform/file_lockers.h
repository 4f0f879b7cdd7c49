#pragma once
// The Restart Manager's answer to "which processes hold this file open".
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileLocker {
  uint32_t processId = 0;
  std::wstring appName;  // RM_PROCESS_INFO's strAppName
};

// RmStartSession, RmRegisterResources (the one file), RmGetList for at most
// `maxProcesses` processes, RmEndSession in every case. False (last error
// set to the Restart Manager's result) when the session can not be started
// or the list can not be read (kErrorMoreData: more processes than that);
// the own process is listed like any other. Wine's Restart Manager is a
// stub: every call succeeds and the list is always empty.
// Sim: the processes with a handle open on the file, from the record that
// enforces share modes across processes, named after their image's file
// name ("hold_file.exe").
bool ListFileLockers(const std::wstring& path, uint32_t maxProcesses, std::vector<FileLocker>* lockers);

}  // namespace platform
