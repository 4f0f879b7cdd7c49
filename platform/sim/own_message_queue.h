#pragma once
// Messages a process posts to its own windows. A socket's datagram queue
// holds only a few messages (net.unix.max_dgram_qlen, 10 by default) and a
// full one blocks the sender: a UI thread that posts a burst to itself
// would wait for itself for ever. Windows keeps up to 10,000 posted
// messages per thread and fails a post beyond that; so does this queue.
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/windowing.h"

namespace platform::sim {

class OwnMessageQueue {
 public:
  static constexpr size_t kLimit = 10000;

  // False when the queue is full.
  bool Push(const WindowMessage& message);
  bool Pop(WindowMessage* message);

 private:
  std::mutex lock_;
  std::deque<WindowMessage> messages_;  // guarded by lock_
};

// This process's queue.
OwnMessageQueue& TheOwnMessageQueue();

}  // namespace platform::sim
