#include "platform/sim/own_message_queue.h"

namespace platform::sim {

bool OwnMessageQueue::Push(const WindowMessage& message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (messages_.size() >= kLimit) return false;
  messages_.push_back(message);
  return true;
}

bool OwnMessageQueue::Pop(WindowMessage* message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (messages_.empty()) return false;
  *message = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

OwnMessageQueue& TheOwnMessageQueue() {
  static OwnMessageQueue* queue = new OwnMessageQueue();  // lives until the process ends
  return *queue;
}

}  // namespace platform::sim
