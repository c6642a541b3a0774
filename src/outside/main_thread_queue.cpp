#include "outside/main_thread_queue.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace outside {

void MainThreadQueue::Post(double delaySeconds, Action action) {
  if (!action) return;
  // Measured from the clock of this frame, so a delay means the same whether it is posted from a
  // tick or from another callback.
  const double now = std::max(lastNow_, engine::Time::realtimeSinceStartup);
  entries_.push_back({now + std::max(0.0, delaySeconds), nextOrder_++, std::move(action)});
}

void MainThreadQueue::RunDue(double now) {
  lastNow_ = now;
  if (entries_.empty()) return;
  std::vector<Entry> due;
  auto split = std::stable_partition(entries_.begin(), entries_.end(), [now](const Entry& e) { return e.due > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(entries_.end()));
  entries_.erase(split, entries_.end());
  std::sort(due.begin(), due.end(),
            [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  // The callbacks end in game code; one that throws is written to the log and the rest still
  // run, since they were taken off the queue already and would otherwise be lost for good.
  for (auto& e : due) {
    try {
      e.action();
    } catch (const std::exception& error) {
      engine::Log::Write(std::string("outside service callback failed: ") + error.what());
    } catch (...) {
      engine::Log::Write("outside service callback failed");
    }
  }
}

size_t MainThreadQueue::pending() { return entries_.size(); }

namespace {

// Picks the queue up at the start of every frame, where the platform's own events arrive too.
class MainThreadQueueSystem : public engine::System {
 public:
  explicit MainThreadQueueSystem(engine::World&) {}
  void BeginFrame() override { MainThreadQueue::RunDue(engine::Time::realtimeSinceStartup); }
};

}  // namespace

VARNOK_SYSTEM(MainThreadQueueSystem, engine::frame_order::kOutsideCallbacks);

VARNOK_STATICS_FROM_LIST(MainThreadQueue, VARNOK_MAIN_THREAD_QUEUE_STATICS)

}  // namespace outside
