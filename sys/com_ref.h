// Move-only owner of one COM interface reference.
#pragma once

#include <utility>

namespace sys {

// One reference to a COM object.
template <typename T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(ComRef&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // For calls that hand out a new reference: drops the old one first.
  T** Receive() noexcept {
    Reset();
    return &p_;
  }
  // For CoCreateInstance and QueryInterface, which hand it out as void**.
  void** ReceiveVoid() noexcept { return reinterpret_cast<void**>(Receive()); }
  void Reset() noexcept {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace sys
