#pragma once
// Routines: C++20 coroutines owned by a behaviour, resumed by the world's scheduler.
//
//   engine::Routine Blink() {
//     while (true) { co_await engine::WaitSeconds{0.5f}; Toggle(); }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait. It dies with its behaviour, and stops when the
// behaviour's object is deactivated.
#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, FixedStep, Condition };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0;  // game or real time, by kind
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaitables. Each records what the routine waits for; the scheduler decides when to resume.
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
struct WaitFrame : WaitBase {
  void await_suspend(Routine::Handle h) const { h.promise().wait = {WaitKind::Frame, 0, {}}; }
};
struct WaitSeconds : WaitBase {  // game time: stops while the time scale is 0
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const;
};
struct WaitRealSeconds : WaitBase {  // real time: goes on while the game is paused
  float seconds;
  explicit WaitRealSeconds(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const;
};
struct WaitFixedStep : WaitBase {
  void await_suspend(Routine::Handle h) const { h.promise().wait = {WaitKind::FixedStep, 0, {}}; }
};
struct WaitUntil : WaitBase {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) const { h.promise().wait = {WaitKind::Condition, 0, condition}; }
};

// Identifies a started routine so that it can be stopped; 0 is none.
using RoutineId = unsigned long long;

}  // namespace engine
