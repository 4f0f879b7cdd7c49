// Crash hooks on Windows: the unhandled-exception filter, the PE headers of
// the loaded modules, and a minidump written with the system's dbghelp.
#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/crash_hooks.h"

namespace platform {
namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

std::atomic<CrashCallback> callback{nullptr};
std::atomic<DWORD> handlingThread{0};
std::atomic<DWORD> crashCode{0};
// Set when a crash is being handled; made at installation, as a faulting
// thread may hold the heap's lock.
HANDLE crashStarted = nullptr;

// Ends the process when the handler has not done so in time.
DWORD WINAPI Watchdog(void*) {
  WaitForSingleObject(crashStarted, INFINITE);
  Sleep(kCrashEndLimitSeconds * 1000);
  TerminateProcess(GetCurrentProcess(), crashCode.load());
  return 0;
}

// Only the system's own copy: a dbghelp.dll planted beside the installer
// must not be loaded.
MiniDumpWriteDumpFunction DumpWriter() {
  static const MiniDumpWriteDumpFunction writer = [] {
    HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return dbghelp ? reinterpret_cast<MiniDumpWriteDumpFunction>(
                         reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                   : nullptr;
  }();
  return writer;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  DWORD self = GetCurrentThreadId();
  DWORD idle = 0;
  if (!handlingThread.compare_exchange_strong(idle, self)) {
    // The handling thread faulting again ends the process at once; any other
    // thread waits until the handler ends the process.
    if (idle == self) return EXCEPTION_EXECUTE_HANDLER;
    Sleep(INFINITE);
  }
  CrashRecord record;
  record.code = pointers->ExceptionRecord->ExceptionCode;
  record.address = reinterpret_cast<uintptr_t>(pointers->ExceptionRecord->ExceptionAddress);
  record.system = pointers;
  crashCode = record.code;
  if (crashStarted) SetEvent(crashStarted);
  if (CrashCallback run = callback.load()) run(record);
  return EXCEPTION_EXECUTE_HANDLER;
}

template <typename T>
T ReadAt(const BYTE* place) {
  T value;
  memcpy(&value, place, sizeof(value));
  return value;
}

}  // namespace

void InstallCrashHook(CrashCallback run) {
  callback = run;
  DumpWriter();  // loaded now: loading takes the loader lock a faulting thread may hold
  if (!crashStarted) {
    crashStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE watchdog = crashStarted ? CreateThread(nullptr, 64 * 1024, Watchdog, nullptr, 0, nullptr) : nullptr;
    if (watchdog) CloseHandle(watchdog);
  }
  SetUnhandledExceptionFilter(OnUnhandledException);
}

bool LocateAddress(uintptr_t address, std::wstring* modulePath, uint32_t* offset, std::string* sectionName) {
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) || region.State == MEM_FREE) {
    return false;
  }
  // A null base would name the executable itself.
  if (!region.AllocationBase) return false;
  wchar_t path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path, MAX_PATH);
  if (length == 0) return false;
  const BYTE* base = static_cast<const BYTE*>(region.AllocationBase);
  const BYTE* nt = base + ReadAt<LONG>(base + 0x3C);
  const WORD sections = ReadAt<WORD>(nt + 6);
  const BYTE* table = nt + 24 + ReadAt<WORD>(nt + 20);
  const uintptr_t rva = address - reinterpret_cast<uintptr_t>(base);
  for (WORD i = 0; i < sections; ++i) {
    const BYTE* entry = table + 40 * i;
    const DWORD start = ReadAt<DWORD>(entry + 12);
    const DWORD size = std::max(ReadAt<DWORD>(entry + 8), ReadAt<DWORD>(entry + 16));
    if (rva < start || rva > uintptr_t{start} + size) continue;
    char name[9] = {};
    memcpy(name, entry, 8);
    modulePath->assign(path, length);
    *offset = static_cast<uint32_t>(rva - start);
    *sectionName = name;
    return true;
  }
  return false;
}

bool WriteCrashDump(const CrashRecord& record, const std::wstring& path) {
  MiniDumpWriteDumpFunction write = DumpWriter();
  if (!write) return false;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
  if (!process) return false;
  bool written = false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(const_cast<void*>(record.system));
    exception.ClientPointers = TRUE;
    written = write(process, GetCurrentProcessId(), file, MiniDumpNormal, record.system ? &exception : nullptr, nullptr,
                    nullptr) != FALSE;
    CloseHandle(file);
  }
  CloseHandle(process);
  return written;
}

}  // namespace platform
