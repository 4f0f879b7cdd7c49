#pragma once
// Crash hooks: one process-wide callback for faults that nothing else
// handles (SetUnhandledExceptionFilter), where a faulting address lies in
// the loaded modules, and the crash dump file.
//
// In the sim backend the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) run the callback, the modules are the loaded ELF images, and the
// dump is a small text file. The main program's module path is the Windows
// path of its file when that lies on the machine's drives, else the
// profile's executable path (GetModulePath); other images keep host paths.
// The path is read at installation: reading it takes the machine's lock.
#include <cstdint>
#include <string>

namespace platform {

// What the system tells about a crash. `system` is the backend's own record
// (EXCEPTION_POINTERS on Windows, siginfo_t in the sim backend).
struct CrashRecord {
  uint32_t code = 0;      // the exception code (EXCEPTION_ACCESS_VIOLATION, ...)
  uintptr_t address = 0;  // the address of the faulting instruction
  const void* system = nullptr;
};

// Exception codes that the sim backend reports for its signals.
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005u;     // SIGSEGV, SIGBUS
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001Du;  // SIGILL
inline constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094u;     // SIGFPE
inline constexpr uint32_t kExceptionFatalAppExit = 0x40000015u;        // SIGABRT (abort)

// Runs once, on the faulting thread (later crashes of other threads wait);
// when it returns the process ends without the system's error dialog. A
// callback stuck on a lock (the heap's, say) does not keep the process:
// it ends at the latest kCrashEndLimitSeconds after the crash.
inline constexpr unsigned kCrashEndLimitSeconds = 20;
using CrashCallback = void (*)(const CrashRecord& record);
void InstallCrashHook(CrashCallback callback);

// Where `address` lies: the module's full path, the name of the section
// that holds it (at most 8 characters) and the distance from the section's
// start. False when the address lies in no section of a loaded module.
bool LocateAddress(uintptr_t address, std::wstring* modulePath, uint32_t* offset, std::string* sectionName);

// Writes the dump of the own process for `record` to `path` (replacing a
// file that exists). False when the file can not be written.
bool WriteCrashDump(const CrashRecord& record, const std::wstring& path);

}  // namespace platform
