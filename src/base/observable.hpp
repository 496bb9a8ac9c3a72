#pragma once

#include <functional>
#include <utility>

#include "base/signal.hpp"

namespace clikora {

// A model whose observers hear one object-wide notice before any of its
// published properties changes.
class ObservableObject {
 public:
  ObservableObject() = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() = default;

  Signal<> objectWillChange;
};

// One observable property. An assignment always notifies, even when the value is
// unchanged, in this order: the owner's object-wide notice, the property's own
// subscribers (with the new value), then the value is stored, then the change hook
// runs with the old value. A new subscriber is called with the current value first.
template <typename T>
class Published {
 public:
  using ChangeHook = std::function<void(const T& oldValue)>;

  explicit Published(T initial = T{}, ObservableObject* owner = nullptr)
      : value_(std::move(initial)), owner_(owner) {}
  Published(ObservableObject* owner, T initial) : value_(std::move(initial)), owner_(owner) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)

  void set(T newValue) {
    if (owner_ != nullptr) owner_->objectWillChange.emit();
    publisher_.emit(newValue);
    T oldValue = std::exchange(value_, std::move(newValue));
    if (changeHook_) changeHook_(oldValue);
  }
  Published& operator=(T newValue) {
    set(std::move(newValue));
    return *this;
  }

  // Sets the value without notifying anyone or running the hook: for first values.
  void setSilently(T newValue) { value_ = std::move(newValue); }

  void setChangeHook(ChangeHook hook) { changeHook_ = std::move(hook); }

  [[nodiscard]] Subscription subscribe(std::function<void(const T&)> handler) {
    handler(value_);
    return publisher_.connect(std::move(handler));
  }

 private:
  T value_;
  ObservableObject* owner_;
  Signal<const T&> publisher_;
  ChangeHook changeHook_;
};

}  // namespace clikora
