// A reference to a callable for callbacks that run only while the function that
// receives them runs. Unlike std::function it never copies the callable and never
// allocates, so it suits callbacks made afresh for every call.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tolvex {

template <class Signature> class FunctionRef;

template <class R, class... Args> class FunctionRef<R(Args...)> {
public:
  // The callable must outlive every call through the reference. The constraint
  // keeps FunctionRef's own copies away from this constructor, which the check
  // of forwarding-reference overloads does not read.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
           std::is_invocable_r_v<R, F&, Args...>) FunctionRef(F&& callable)
  noexcept
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(object),
                             std::forward<Args>(args)...);
        }) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
  void* object_;
  R (*call_)(void*, Args...);
};

} // namespace tolvex
