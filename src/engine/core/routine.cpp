/*
 * Keeps what a suspended routine waits for in its promise, timed waits as absolute deadlines, and
 * logs an exception that ends a routine.
 */
#include "engine/core/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  // A routine that throws ends; the frame goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Write(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Write("routine ended by an unknown exception");
  }
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  // The sum is made in double: at game time 10, a wait of 0.5 is stored as 10.5.
  h.promise().wait = {WaitKind::GameSeconds, static_cast<double>(Time::time) + seconds, {}};
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  h.promise().wait = {WaitKind::RealSeconds, Time::realtimeSinceStartup + seconds, {}};
}

}  // namespace engine
