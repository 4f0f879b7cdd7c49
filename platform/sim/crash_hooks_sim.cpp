// Crash hooks of the simulated machine: the fatal signals stand for the
// unhandled exceptions, the loaded ELF images for the modules (their section
// headers read from the image files), and the dump is a short text file.
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/crash_hooks.h"
#include "platform/resources.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<CrashCallback> callback{nullptr};
std::atomic<bool> handling{false};
std::atomic<pthread_t> handlingThread{};

uint32_t CodeOf(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return kExceptionAccessViolation;
    case SIGILL:
      return kExceptionIllegalInstruction;
    case SIGFPE:
      return kExceptionIntDivideByZero;
    default:
      return kExceptionFatalAppExit;
  }
}

uintptr_t InstructionOf([[maybe_unused]] const siginfo_t* info, [[maybe_unused]] void* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
#else
  return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered with the default action once the handler returns
}

// SIGALRM's default action ends the process. It is unblocked on this thread
// first: a handler may be entered with every signal blocked (a thread that
// blocks them, or a runtime that wraps handlers, as ThreadSanitizer does),
// and a blocked alarm would wait for ever behind a stuck callback.
void ArmEndLimit() {
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  alarm(kCrashEndLimitSeconds);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  if (handling.exchange(true)) {
    // The handling thread faulting again ends the process at once; any other
    // thread waits until the handler ends the process.
    if (pthread_equal(handlingThread.load(), pthread_self())) return EndBySignal(signal);
    for (;;) pause();
  }
  handlingThread = pthread_self();
  ArmEndLimit();
  CrashRecord record;
  record.code = CodeOf(signal);
  record.address = InstructionOf(info, context);
  record.system = info;
  if (CrashCallback run = callback.load()) run(record);
  EndBySignal(signal);
}

// The handler needs a stack of its own: a stack overflow leaves none.
void GiveThreadAnAlternateStack() {
  static char stack[256 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof(stack);
  sigaltstack(&alternate, nullptr);
}

struct Search {
  uintptr_t address = 0;
  bool loaded = false;
  std::string file;  // empty for the main program
  uintptr_t base = 0;
};

int FindImage(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && search->address >= start && search->address < start + segment.p_memsz) {
      search->loaded = true;
      search->file = info->dlpi_name ? info->dlpi_name : "";
      search->base = info->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The allocated section of the image file that holds `rva` (both ends
// included); false when the file or its section table can not be read.
bool FindSection(const std::string& file, uintptr_t rva, uint32_t* offset, std::string* name) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool found = false;
  ElfW(Ehdr) header{};
  ElfW(Shdr) names{};
  if (ReadAt(fd, 0, &header, sizeof(header)) && memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_shentsize == sizeof(ElfW(Shdr)) && header.e_shstrndx < header.e_shnum &&
      ReadAt(fd, header.e_shoff + uint64_t{header.e_shstrndx} * sizeof(ElfW(Shdr)), &names, sizeof(names))) {
    for (unsigned i = 0; i < header.e_shnum && !found; ++i) {
      ElfW(Shdr) section{};
      if (!ReadAt(fd, header.e_shoff + uint64_t{i} * sizeof(section), &section, sizeof(section))) break;
      if (!(section.sh_flags & SHF_ALLOC) || rva < section.sh_addr || rva > section.sh_addr + section.sh_size) continue;
      char text[9] = {};  // a section name keeps at most 8 characters
      ReadAt(fd, names.sh_offset + section.sh_name, text, 8);
      *name = text;
      *offset = static_cast<uint32_t>(rva - section.sh_addr);
      found = true;
    }
  }
  close(fd);
  return found;
}

std::string OwnProgramFile() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The program file's own Windows path when it lies on the machine's drives
// (a program copied there and started), else the profile's executable path.
const std::wstring& ExecutablePath() {
  static const std::wstring* path = [] {
    std::wstring own = sim::WinPathOf(OwnProgramFile());
    return new std::wstring(own.empty() ? GetModulePath() : own);
  }();
  return *path;
}

}  // namespace

void InstallCrashHook(CrashCallback run) {
  callback = run;
  ExecutablePath();
  GiveThreadAnAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

bool LocateAddress(uintptr_t address, std::wstring* modulePath, uint32_t* offset, std::string* sectionName) {
  Search search;
  search.address = address;
  dl_iterate_phdr(FindImage, &search);
  if (!search.loaded) return false;
  const bool mainProgram = search.file.empty();
  if (!FindSection(mainProgram ? OwnProgramFile() : search.file, address - search.base, offset, sectionName)) {
    return false;
  }
  *modulePath = mainProgram ? ExecutablePath() : sim::WideOf(search.file);
  return true;
}

bool WriteCrashDump(const CrashRecord& record, const std::wstring& path) {
  std::string hostPath;
  if (!sim::HostPathOf(path, &hostPath)) return false;
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char text[160];
  int length = snprintf(text, sizeof(text), "KIVDUMP 1\ncode=0x%08X\naddress=0x%08llX\nprocess=%d\n", record.code,
                        static_cast<unsigned long long>(record.address), static_cast<int>(getpid()));
  bool written = length > 0 && write(fd, text, static_cast<size_t>(length)) == length;
  return close(fd) == 0 && written;
}

}  // namespace platform
