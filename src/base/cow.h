// Copy-on-write holder: copies share one payload until one of them is changed.
#pragma once

#include <memory>

namespace tolvex {

// Behaves like a T held by value: a copy can be changed without affecting the
// original. Reading never allocates; the payload is created or cloned on the
// first write through mut(). An empty holder reads as a default-constructed T.
template <class T>
class Cow {
 public:
  Cow() = default;
  explicit Cow(T value) : payload_(std::make_shared<T>(std::move(value))) {}

  const T& get() const { return payload_ ? *payload_ : empty(); }

  T& mut() {
    if (!payload_) {
      payload_ = std::make_shared<T>();
    } else if (payload_.use_count() > 1) {
      payload_ = std::make_shared<T>(*payload_);
    }
    return *payload_;
  }

  // True when both hold the very same payload (cheap identity test).
  bool shares_with(const Cow& other) const { return payload_ == other.payload_; }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }

  std::shared_ptr<T> payload_;
};

}  // namespace tolvex
