// Messages posted to windows of the simulated machine. They travel as
// datagrams to a socket of the owning process (Linux abstract namespace,
// named after the sandbox and the pid), so the other process really
// receives them; a message to a window of the own process waits in its own
// queue (own_message_queue.h), and a datagram for no window wakes the
// receiver for it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sim/host_process.h"
#include "platform/sim/machine.h"
#include "platform/sim/own_message_queue.h"
#include "platform/sim/window_message_socket.h"
#include "platform/win_error.h"
#include "platform/windowing.h"

namespace platform {
namespace sim {
namespace {

struct Datagram {
  uint32_t window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

sockaddr_un SocketAddressOf(int pid, socklen_t* length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  char name[96];
  int n = snprintf(name, sizeof name, "kiv-windows-%016llx-%d",
                   static_cast<unsigned long long>(sim::StableHash(sim::TheMachine().Sandbox())), pid);
  memcpy(address.sun_path + 1, name, n);  // leading NUL: abstract namespace
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return address;
}

}  // namespace

int WindowMessageSocket() {
  static std::mutex mutex;
  static int fd = -1;
  static std::string boundSandbox;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string& sandbox = sim::TheMachine().Sandbox();
  if (fd >= 0 && boundSandbox == sandbox) return fd;
  if (fd >= 0) close(fd);
  fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  socklen_t length;
  sockaddr_un address = SocketAddressOf(getpid(), &length);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    fd = -1;
  }
  boundSandbox = fd >= 0 ? sandbox : "";
  return fd;
}

}  // namespace sim

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const uint32_t pid = GetWindowProcessId(window);  // sets the error for a gone window
  if (pid == 0) return false;
  const bool own = static_cast<pid_t>(pid) == getpid();
  if (own && !sim::TheOwnMessageQueue().Push({window, message, wParam, lParam, {}})) {
    SetLastErrorCode(kErrorNotEnoughQuota);
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastErrorCode(sim::WinErrorOf(errno));
    return own;
  }
  // To the own process only a wake-up, which may be dropped: a full socket
  // queue wakes the receiver anyway.
  sim::Datagram datagram{own ? 0 : window, message, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  socklen_t length;
  sockaddr_un address = sim::SocketAddressOf(static_cast<int>(pid), &length);
  bool sent = sendto(fd, &datagram, sizeof datagram, own ? MSG_DONTWAIT : 0, reinterpret_cast<sockaddr*>(&address),
                     length) == static_cast<ssize_t>(sizeof datagram);
  if (!sent && !own) SetLastErrorCode(errno == ECONNREFUSED ? kErrorInvalidWindowHandle : sim::WinErrorOf(errno));
  close(fd);
  return own || sent;
}

bool ReceiveWindowMessage(WindowMessage* message, uint32_t timeoutMs) {
  int fd = sim::WindowMessageSocket();
  if (fd < 0) {
    SetLastErrorCode(sim::WinErrorOf(errno));
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (sim::TheOwnMessageQueue().Pop(message)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiter{fd, POLLIN, 0};
    sim::Datagram datagram;
    if (poll(&waiter, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX))) <= 0 ||
        recv(fd, &datagram, sizeof datagram, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof datagram)) {
      if (sim::TheOwnMessageQueue().Pop(message)) return true;
      SetLastErrorCode(kErrorWaitTimeout);
      return false;
    }
    if (datagram.window == 0) continue;  // a wake-up for the own queue
    message->window = datagram.window;
    message->message = datagram.message;
    message->wParam = static_cast<uintptr_t>(datagram.wParam);
    message->lParam = static_cast<intptr_t>(datagram.lParam);
    message->data.clear();
    return true;
  }
}

}  // namespace platform
