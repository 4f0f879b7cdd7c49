#pragma once
// Reference counting for the small COM objects the browser host gives the
// system's WebBrowser control: each lives while the browser holds it.
#include <windows.h>

#include <atomic>

namespace banner {

template <typename Derived>
class ComObject {
 public:
  virtual ~ComObject() = default;
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};  // the creator's reference
};

}  // namespace banner
