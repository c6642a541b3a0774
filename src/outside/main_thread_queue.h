#pragma once
// Where the outside services' callbacks wait until the main thread picks them up: the start of
// the next frame that is at least the asked delay of real time later. Nothing posted here ever
// runs inside the call that posted it.
#include <functional>
#include <vector>

namespace outside {

class MainThreadQueue {
 public:
  using Action = std::function<void()>;

  // Runs `action` once `delaySeconds` of real time have passed (0: the next frame).
  static void Post(double delaySeconds, Action action);
  // Runs everything due at `now` (real seconds since start-up), in due order, posting order on
  // ties. What a callback posts runs no earlier than the next call. A callback that throws is
  // logged; it stops neither the others nor the frame.
  static void RunDue(double now);
  static size_t pending();
  static void ResetStatics();

 private:
  struct Entry {
    double due;
    unsigned long long order;
    Action action;
  };
  static inline std::vector<Entry> entries_;
  static inline unsigned long long nextOrder_ = 0;
  static inline double lastNow_ = 0;
};

}  // namespace outside
