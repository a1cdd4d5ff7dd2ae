#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace vn::platform {

// A routine that runs a step per frame. `co_yield 0.0f` waits for the next frame;
// `co_yield seconds` waits until that much engine time has passed.
class Coroutine {
 public:
  struct promise_type {
    float wait = 0.0f;
    std::exception_ptr error;
    Coroutine get_return_object() {
      return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(float seconds) noexcept {
      wait = seconds;
      return {};
    }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Coroutine() = default;
  explicit Coroutine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Coroutine& operator=(Coroutine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() { Reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  // Seconds of engine time before the next step resumes the routine; 0 or less: the next frame.
  float waiting() const { return done() ? 0.0f : handle_.promise().wait; }

  // Advances by one frame of `dt` seconds; returns false once the routine has finished. An
  // exception that escapes the routine ends it and is thrown from here.
  bool Step(float dt) {
    if (done()) return false;
    auto& promise = handle_.promise();
    if (promise.wait > 0.0f) {
      promise.wait -= dt;
      if (promise.wait > 0.0f) return true;
    }
    handle_.resume();
    if (promise.error) std::rethrow_exception(std::exchange(promise.error, {}));
    return !handle_.done();
  }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

}  // namespace vn::platform
