#pragma once
// The addresses of one download's host that its transfers are pinned to,
// each with the number of times it was handed out, so that transfers spread
// evenly over the addresses the host resolver kept. Rebuilt whenever the
// download resolves its host; guarded by its own mutex, so any of the
// download's threads may pick.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ns_VYN {

class CAddressPool {
 public:
  // Replaces the table by `ips` (dotted), each with use count 0; true when
  // the table is not empty.
  bool SetIpList(const std::vector<std::string>& ips);
  // The address handed out least often (ties: the first in text order),
  // counted once more; empty when the table is empty.
  std::string PickIp();
  // As PickIp, among the addresses not in `refused`: empty when there is no
  // other (to ask another address after some refused a request).
  std::string PickIpOtherThan(const std::set<std::string>& refused);

 private:
  std::mutex mutex_;
  std::map<std::string, int> uses_;  // dotted address -> times handed out
};

}  // namespace ns_VYN
