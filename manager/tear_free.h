#pragma once
// Task fields that one thread writes while others read them: the engine's
// download threads, the install monitor and the window share each task.
// Numbers are atomics (a 64-bit size or time never reads half-written on a
// 32-bit process) and texts are guarded by a lock of their own. Both copy as
// a snapshot of their value, so a task can still be copied and assigned.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

template <class T>
class TearFree {
 public:
  TearFree(T value = T()) : value_(value) {}  // NOLINT: reads like the plain field it replaces
  TearFree(const TearFree& other) : value_(other.Get()) {}
  TearFree& operator=(const TearFree& other) {
    value_.store(other.Get());
    return *this;
  }
  TearFree& operator=(T value) {
    value_.store(value);
    return *this;
  }
  operator T() const { return value_.load(); }  // NOLINT
  T Get() const { return value_.load(); }
  // Adds one and gives the new value (the window's retry counters).
  T Increment() { return ++value_; }

 private:
  std::atomic<T> value_;
};

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::wstring value) : value_(std::move(value)) {}  // NOLINT
  SharedText(const wchar_t* value) : value_(value) {}           // NOLINT
  SharedText(const SharedText& other) : value_(other.Get()) {}
  SharedText& operator=(const SharedText& other) {
    Set(other.Get());
    return *this;
  }
  SharedText& operator=(std::wstring value) {
    Set(std::move(value));
    return *this;
  }
  SharedText& operator=(const wchar_t* value) { return *this = std::wstring(value); }
  std::wstring Get() const {
    std::lock_guard<std::mutex> hold(lock_);
    return value_;
  }
  void Set(std::wstring value) {
    std::lock_guard<std::mutex> hold(lock_);
    value_ = std::move(value);
  }
  bool operator==(const std::wstring& other) const { return Get() == other; }

 private:
  mutable std::mutex lock_;
  std::wstring value_;
};
