#pragma once
// Where the outside services' callbacks wait until the main thread picks them up: the start of
// the next frame that is at least the asked delay of real time later. Nothing posted here ever
// runs inside the call that posted it.
#include <functional>
#include <vector>

#include "engine/core/static_fields.h"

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
  VARNOK_STATICS_MEMBERS();

 private:
  struct Entry {
    double due;
    unsigned long long order;
    Action action;
  };
  using Order = unsigned long long;
#define VARNOK_MAIN_THREAD_QUEUE_STATICS(F, K) \
  K(std::vector<Entry>, entries_) K(Order, nextOrder_, 0) K(double, lastNow_, 0)
  VARNOK_STATIC_FIELDS(VARNOK_MAIN_THREAD_QUEUE_STATICS)
};

}  // namespace outside
