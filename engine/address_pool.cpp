/*
 * Keeps one use count per address in an ordered map; both pick functions share a single least-used
 * scan that skips refused addresses and counts the winner once more, all under the pool's mutex.
 */
#include "engine/address_pool.h"

namespace ns_VYN {

bool CAddressPool::SetIpList(const std::vector<std::string>& ips) {
  std::lock_guard<std::mutex> lock(mutex_);
  uses_.clear();
  for (const std::string& ip : ips) uses_[ip] = 0;
  return !uses_.empty();
}

std::string CAddressPool::PickIp() { return PickIpOtherThan({}); }

std::string CAddressPool::PickIpOtherThan(const std::set<std::string>& refused) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto least = uses_.end();
  for (auto it = uses_.begin(); it != uses_.end(); ++it) {
    if (refused.count(it->first)) continue;
    // The strict < keeps the first minimum in map order, that is text order.
    if (least == uses_.end() || it->second < least->second) least = it;
  }
  if (least == uses_.end()) return std::string();
  ++least->second;
  return least->first;
}

}  // namespace ns_VYN
