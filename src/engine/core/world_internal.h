#pragma once
// What the world's parts share: its private state (per-hook behaviour lists, the scheduler's
// queues, destruction queues, the pending scene load) and the guard every hook call runs in.
// Only the world's own files include it.
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"

namespace engine {

// Objects a background load makes per frame. Small enough to keep a frame short on a phone-sized
// budget, large enough that a 5 000-object scene loads in a few seconds.
constexpr size_t kAsyncObjectsPerFrame = 400;

// The per-hook lists, one per hook a behaviour may leave unused.
constexpr int kPhysicsList = 0, kTickList = 1, kLateList = 2, kGuiList = 3;
constexpr unsigned kListBits[Behaviour::kHookLists] = {Behaviour::kPhysicsStep, Behaviour::kTick, Behaviour::kLateTick,
                                                       Behaviour::kGui};

template <class F> void Guarded(const Component& c, const char* hook, F&& f) {
  // No exception escapes a frame: one misbehaving component must not take the game down.
  try {
    f();
  } catch (const std::exception& e) {
    Log::Write(std::string("exception in ") + c.type().name + "." + hook + " on " + c.object().Path() + ": " +
               e.what());
  } catch (...) {
    Log::Write(std::string("unknown exception in ") + c.type().name + "." + hook + " on " + c.object().Path());
  }
}

struct World::PendingLoad {
  std::string name;
  Json argument;
  std::shared_ptr<AsyncOperation> op;  // null for a plain load
  std::unique_ptr<Scene> staging;
  std::unique_ptr<SceneLoader> loader;
  int stage = 0;
};

struct World::Impl {
  std::vector<Behaviour*> lists[Behaviour::kHookLists];
  bool dirty[Behaviour::kHookLists] = {};
  std::vector<Behaviour*> startQueue;

  struct InvokeEntry {
    Behaviour* owner;
    std::string method;
    double due;
    double repeat;
    bool dead;
  };
  std::vector<InvokeEntry> invokes;

  struct RoutineEntry {
    Behaviour* owner;
    RoutineId id;
    Routine::Handle handle;
    int64_t frame;  // frame in which it last suspended
    bool dead;
  };
  std::vector<RoutineEntry> routines;
  RoutineId lastRoutine = 0;

  std::vector<uint64_t> destroyQueue;
  struct TimedDestroy {
    uint64_t id;
    double due;
  };
  std::vector<TimedDestroy> timedDestroy;
  std::vector<Component*> componentDestroyQueue;
  std::unordered_map<uint64_t, Object*> byId;
  int hold = 0;

  std::optional<PendingLoad> pending;

  double fixedAccumulator = 0;
  double fixedTime = 0;
  double gameTime = 0;
};

}  // namespace engine
