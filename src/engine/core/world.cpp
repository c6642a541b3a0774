// The world: its systems, the lifecycle of objects and components, destruction, and one frame.
// The scheduler, scene loading and object operations live in world_scheduler.cpp,
// world_scenes.cpp and world_objects.cpp.
#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "engine/core/world_internal.h"

namespace engine {

namespace {

World* gCurrent = nullptr;

struct SystemEntry {
  std::type_index type;
  const char* name;
  World::SystemFactory factory;
  int order;
};
std::vector<SystemEntry>& SystemFactories() {
  static std::vector<SystemEntry> entries;
  return entries;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

World::World(WorldConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {
  auto factories = SystemFactories();
  std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
  // Two systems at one place would run in static-initialisation order, which nobody chose.
  for (size_t i = 1; i < factories.size(); ++i)
    if (factories[i - 1].order == factories[i].order) {
      const std::string error = std::string("systems ") + factories[i - 1].name + " and " + factories[i].name +
                                " are both registered at frame place " + std::to_string(factories[i].order) +
                                "; give each its own place in frame_order.h";
      Log::Write(error);
      throw std::logic_error(error);
    }
  assert(!gCurrent && "one world at a time");
  gCurrent = this;
  Time::Reset();
  if (!config_.assetsDir.empty()) Assets::SetRoot(config_.assetsDir);
  Random::Seed(config_.seed);
  build_.Load(Assets::Root());
  Layers::Load(Assets::Root());
  active_ = std::make_unique<Scene>(*this, "", -1);
  active_->live_ = true;
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  persistent_->live_ = true;

  for (auto& f : factories) {
    auto sys = f.factory(*this);
    systemIndex_[f.type] = sys.get();
    systems_.push_back(std::move(sys));
  }
}

World::~World() {
  // Behaviours first: what they write on the way out must be there when the systems save.
  ForEachRoot([](Object& root) {
    std::vector<Behaviour*> behaviours;
    for (Behaviour* b : root.GetComponentsInChildren<Behaviour>(false))
      if (b->isActiveAndEnabled()) behaviours.push_back(b);
    for (Behaviour* b : behaviours) Guarded(*b, "OnApplicationQuit", [&] { b->OnApplicationQuit(); });
  });
  for (auto& s : systems_) s->Quitting();
  impl_->pending.reset();
  for (Scene* s : {active_.get(), persistent_.get()}) {
    for (auto& r : s->roots_) Destroy(r.get());
  }
  FlushDestroyed();
  active_.reset();
  persistent_.reset();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) it->reset();
  systems_.clear();
  gCurrent = nullptr;
}

World* World::Current() { return gCurrent; }
World& World::Get() {
  assert(gCurrent && "no world");
  return *gCurrent;
}

bool World::RegisterSystem(std::type_index type, const char* name, SystemFactory factory, int order) {
  SystemFactories().push_back({type, name, std::move(factory), order});
  return true;
}

World::ActivationHold::ActivationHold(World& w) : world(w) { ++world.impl_->hold; }
World::ActivationHold::~ActivationHold() { --world.impl_->hold; }

// ---- lifecycle --------------------------------------------------------------------------------

void World::AddToLists(Behaviour& b) {
  for (int k = 0; k < Behaviour::kHookLists; ++k) {
    if ((b.unused_ & kListBits[k]) || b.slots_[k] >= 0) continue;
    b.slots_[k] = static_cast<int>(impl_->lists[k].size());
    impl_->lists[k].push_back(&b);
  }
}

void World::RemoveFromList(Behaviour& b, int k) {
  if (b.slots_[k] < 0) return;
  impl_->lists[k][static_cast<size_t>(b.slots_[k])] = nullptr;
  b.slots_[k] = -1;
  impl_->dirty[k] = true;
}

void World::RemoveFromAllLists(Behaviour& b) {
  for (int k = 0; k < Behaviour::kHookLists; ++k) RemoveFromList(b, k);
}

void World::CompactList(int k) {
  if (!impl_->dirty[k]) return;
  auto& list = impl_->lists[k];
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    if (!list[r]) continue;
    list[w] = list[r];
    list[w]->slots_[k] = static_cast<int>(w);
    ++w;
  }
  list.resize(w);
  impl_->dirty[k] = false;
}

void World::UpdateLive(Component& c) {
  if (impl_->hold > 0 || c.destroyed_) return;
  Scene* scene = c.object_->scene();
  if (!scene || !scene->live_) return;
  Behaviour* b = c.isBehaviour_ ? static_cast<Behaviour*>(&c) : nullptr;
  bool active = c.object_->activeInHierarchy();
  if (active && !c.awoken_) {
    c.awoken_ = true;
    for (auto& s : systems_) s->ComponentCreated(c);
    Guarded(c, "OnCreate", [&] { c.Awake(); });
    if (c.destroyed_) return;
    active = c.object_->activeInHierarchy();
  }
  const bool want = active && c.enabled_ && c.awoken_;
  if (want && !c.live_) {
    c.live_ = true;
    if (b && b->started_) AddToLists(*b);  // not yet started: it joins the lists after OnStart
    for (auto& s : systems_) s->ComponentActiveChanged(c, true);
    Guarded(c, "OnEnable", [&] { c.Enabled(); });
    if (b && !b->started_ && c.live_ && b->startSlot_ < 0) {
      b->startSlot_ = static_cast<int>(impl_->startQueue.size());
      impl_->startQueue.push_back(b);
    }
  } else if (!want && c.live_) {
    c.live_ = false;
    if (b) RemoveFromAllLists(*b);
    for (auto& s : systems_) s->ComponentActiveChanged(c, false);
    Guarded(c, "OnDisable", [&] { c.Disabled(); });
    // Routines belong to an active object; disabling only the component lets them run on.
    if (b && !active) StopAllRoutines(*b);
  }
}

void World::Refresh(Object& o) {
  // Index loop: a hook may add components while we walk.
  for (size_t i = 0; i < o.components_.size(); ++i) UpdateLive(*o.components_[i]);
  // A hook may also move children away (or keep one across loads): walk a copy, so none is skipped.
  if (o.children_.empty()) return;
  std::vector<Object*> children;
  children.reserve(o.children_.size());
  for (auto& c : o.children_) children.push_back(c.get());
  for (Object* c : children) Refresh(*c);
}

void World::OnComponentAttached(Component& c) { UpdateLive(c); }
void World::OnActiveChanged(Object& o) { Refresh(o); }

Object* World::MakeObject(std::string name, Object* parent, Scene& scene) {
  auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object* o = owned.get();
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    o->scene_ = &scene;
    scene.roots_.push_back(std::move(owned));
  }
  impl_->byId[o->id_] = o;
  return o;
}

Object* World::FindById(uint64_t id) const {
  auto it = impl_->byId.find(id);
  return it == impl_->byId.end() ? nullptr : it->second;
}

void World::Unlink(Object& o) {
  // Frees the object: it is owned by its parent or by its scene's root list.
  auto erase = [&](std::vector<std::unique_ptr<Object>>& list) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == &o) {
        std::unique_ptr<Object> dying = std::move(*it);
        list.erase(it);
        return;  // `dying` frees the object and its subtree here
      }
  };
  if (o.parent_) erase(o.parent_->children_);
  else if (o.scene_) erase(o.scene_->roots_);
}

void World::ForgetSubtree(Object& o) {
  o.gone_ = true;
  impl_->byId.erase(o.id_);
  for (auto& c : o.children_) ForgetSubtree(*c);
}

void World::DiscardUnactivated(Object* root) {
  if (!root) return;
  ForgetSubtree(*root);
  Unlink(*root);
}

// ---- destruction ------------------------------------------------------------------------------

void World::Destroy(Object* object, float delaySeconds) {
  if (!object || object->destroyed_) return;
  if (delaySeconds > 0) {
    impl_->timedDestroy.push_back({object->id_, impl_->gameTime + delaySeconds});
    return;
  }
  impl_->destroyQueue.push_back(object->id_);
  ++destroyMarks_;
  std::function<void(Object&)> mark = [&](Object& o) {
    o.destroyed_ = true;
    for (auto& c : o.components_) {
      c->destroyed_ = true;
      if (c->isBehaviour_) RemoveFromAllLists(static_cast<Behaviour&>(*c));
    }
    for (auto& c : o.children_) mark(*c);
  };
  mark(*object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  ++destroyMarks_;
  if (component->isBehaviour_) RemoveFromAllLists(static_cast<Behaviour&>(*component));
  impl_->componentDestroyQueue.push_back(component);
}

void World::TearDownComponent(Component& c) {
  Behaviour* b = c.isBehaviour_ ? static_cast<Behaviour*>(&c) : nullptr;
  if (c.live_) {
    c.live_ = false;
    if (b) RemoveFromAllLists(*b);
    for (auto& s : systems_) s->ComponentActiveChanged(c, false);
    Guarded(c, "OnDisable", [&] { c.Disabled(); });
  }
  if (c.awoken_) {
    Guarded(c, "OnDestroy", [&] { c.Destroyed(); });
    for (auto& s : systems_) s->ComponentDestroyed(c);
  }
  if (b) {
    RemoveFromAllLists(*b);
    CancelInvoke(*b, "");
    StopAllRoutines(*b);
    // Its place in the queue of starts is emptied, not erased: a scene of thousands torn down
    // before its first frame would otherwise shift the queue once for each of them.
    if (b->startSlot_ >= 0) impl_->startQueue[static_cast<size_t>(b->startSlot_)] = nullptr;
    b->startSlot_ = -1;
  }
}

void World::TearDown(Object& o) {
  o.destroyed_ = true;
  for (size_t i = 0; i < o.components_.size(); ++i) {
    o.components_[i]->destroyed_ = true;
    TearDownComponent(*o.components_[i]);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) TearDown(*o.children_[i]);
}

void World::FlushDestroyed() {
  // Timed destroys that fell due.
  auto& timed = impl_->timedDestroy;
  for (size_t i = 0; i < timed.size();) {
    if (timed[i].due <= impl_->gameTime) {
      if (Object* o = FindById(timed[i].id)) Destroy(o);
      timed[i] = timed.back();
      timed.pop_back();
    } else {
      ++i;
    }
  }
  // OnDestroy hooks may destroy more; loop until quiet.
  while (!impl_->destroyQueue.empty() || !impl_->componentDestroyQueue.empty()) {
    std::vector<Component*> comps;
    comps.swap(impl_->componentDestroyQueue);
    for (Component* c : comps) {
      TearDownComponent(*c);
      auto& list = c->object_->components_;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
          list.erase(it);
          break;
        }
    }
    std::vector<uint64_t> ids;
    ids.swap(impl_->destroyQueue);
    std::vector<Object*> owners;  // parents whose child lists lost members
    bool rootsChanged = false;
    for (uint64_t id : ids) {
      Object* o = FindById(id);
      if (!o) continue;  // went with an ancestor already
      TearDown(*o);
      ForgetSubtree(*o);  // from here on its descendants are not found again
      if (o->parent_) owners.push_back(o->parent_);
      else rootsChanged = true;
    }
    // Unlink in bulk: erasing one by one from a long root list is quadratic, and a scene switch
    // destroys every root at once.
    auto sweep = [](std::vector<std::unique_ptr<Object>>& list) {
      list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return o->gone_; }), list.end());
    };
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (Object* p : owners)
      if (!p->destroyed_) sweep(p->children_);  // a destroyed owner goes with its own subtree
    if (rootsChanged) {
      sweep(active_->roots_);
      sweep(persistent_->roots_);
      if (impl_->pending && impl_->pending->staging) sweep(impl_->pending->staging->roots_);
    }
  }
  for (int k = 0; k < Behaviour::kHookLists; ++k) CompactList(k);
}

// ---- frame ------------------------------------------------------------------------------------

void World::Frame(double realDelta) {
  if (realDelta < 0) realDelta = config_.virtualFrameSeconds;
  Time::frameRealDelta = realDelta;
  ++Time::frameCount;
  for (auto& s : systems_) s->BeginFrame();

  Time::unscaledDeltaTime = static_cast<float>(realDelta);
  Time::unscaledTime += static_cast<float>(realDelta);
  Time::realtimeSinceStartup += realDelta;
  const double dt = std::min(realDelta, static_cast<double>(Time::maximumDeltaTime)) * std::max(0.0f, Time::timeScale);

  const double fixed = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02;
  impl_->fixedAccumulator += dt;
  // A hair of tolerance so 0.02 s of accumulated 1/60 s frames is not lost to rounding.
  while (impl_->fixedAccumulator >= fixed - 1e-9) {
    impl_->fixedAccumulator -= fixed;
    impl_->fixedTime += fixed;
    FixedStep(fixed);
  }
  if (impl_->fixedAccumulator < 0) impl_->fixedAccumulator = 0;
  Time::fixedInterpolation = static_cast<float>(impl_->fixedAccumulator / fixed);

  impl_->gameTime += dt;
  Time::time = static_cast<float>(impl_->gameTime);
  Time::deltaTime = static_cast<float>(dt);

  RunStarts();
  RunList<kTickList>();
  RunDue();
  RunList<kLateList>();

  for (auto& s : systems_) s->Render();
  RunList<kGuiList>();
  for (auto& s : systems_) s->Gui();

  FlushDestroyed();
  ProcessPendingLoad();
  for (auto& s : systems_) s->EndFrame();
}

World::Clock World::clock() const {
  return {impl_->gameTime,    impl_->fixedAccumulator, impl_->fixedTime, Time::realtimeSinceStartup,
          Time::unscaledTime, Time::frameCount};
}

void World::SetClock(const Clock& c) {
  const double game = c.gameTime - impl_->gameTime;
  const double real = c.realtime - Time::realtimeSinceStartup;
  for (auto& i : impl_->invokes) i.due += game;
  for (auto& t : impl_->timedDestroy) t.due += game;
  for (auto& r : impl_->routines) {
    if (r.dead) continue;  // its frame is freed already; it leaves the list at the next sweep
    RoutineWait& w = r.handle.promise().wait;
    if (w.kind == WaitKind::GameSeconds) w.until += game;
    if (w.kind == WaitKind::RealSeconds) w.until += real;
    r.frame += c.frameCount - Time::frameCount;
  }
  impl_->gameTime = c.gameTime;
  impl_->fixedAccumulator = c.fixedAccumulator;
  impl_->fixedTime = c.fixedTime;
  Time::realtimeSinceStartup = c.realtime;
  Time::unscaledTime = c.unscaledTime;
  Time::frameCount = c.frameCount;
  Time::time = static_cast<float>(c.gameTime);
  Time::fixedTime = static_cast<float>(c.fixedTime);
}

void World::FixedStep(double fixed) {
  Time::inFixedStep = true;
  Time::deltaTime = static_cast<float>(fixed);
  Time::time = static_cast<float>(impl_->fixedTime);
  Time::fixedTime = static_cast<float>(impl_->fixedTime);
  RunList<kPhysicsList>();
  for (auto& s : systems_) s->FixedStep();
  ResumeRoutines(true);
  Time::inFixedStep = false;
}

void World::RunStarts() {
  std::vector<Behaviour*> queue;
  queue.swap(impl_->startQueue);
  for (Behaviour* b : queue)
    if (b) b->startSlot_ = -1;
  for (Behaviour* b : queue) {
    if (!b || !b->live_ || b->started_ || b->destroyed_) continue;
    b->started_ = true;
    Guarded(*b, "OnStart", [&] { b->OnStart(); });
    if (b->live_ && !b->destroyed_) AddToLists(*b);
  }
}

template <int k> void World::RunList() {
  // The lists hold only started, live behaviours (destroy and disable take them out at once), so
  // the loop is a null check and a virtual call: its cost is what the per-frame budget is made of.
  constexpr void (Behaviour::*kHook)() = k == kPhysicsList ? &Behaviour::OnPhysicsStep
                                         : k == kTickList  ? &Behaviour::OnTick
                                         : k == kLateList  ? &Behaviour::OnLateTick
                                                           : &Behaviour::OnGui;
  constexpr const char* kName = k == kPhysicsList ? "OnPhysicsStep"
                                : k == kTickList  ? "OnTick"
                                : k == kLateList  ? "OnLateTick"
                                                  : "OnGui";
  auto& list = impl_->lists[k];
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b) continue;
    try {
      (b->*kHook)();
    } catch (...) {
      ReportException(*b, kName);
    }
    // The base hook marks itself unused: drop the behaviour from this list for good.
    if ((b->unused_ & kListBits[k]) && list[i] == b) RemoveFromList(*b, k);
  }
  CompactList(k);
}

void World::ReportException(Behaviour& b, const char* hook) {
  Guarded(b, hook, [] { throw; });
}

void World::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n && !quit_; ++i) Frame();
}

void World::RunSeconds(double seconds) {
  const double step = config_.virtualFrameSeconds > 0 ? config_.virtualFrameSeconds : 1.0 / 60.0;
  RunFrames(static_cast<int64_t>(std::ceil(seconds / step - 1e-9)));
}

void World::SetFocus(bool focused) {
  // Platforms repeat focus events (and a shared test display sends other windows' too).
  if (Application::isFocused == focused) return;
  Application::isFocused = focused;
  std::vector<Behaviour*> behaviours;
  ForEachRoot([&](Object& root) {
    for (Behaviour* b : root.GetComponentsInChildren<Behaviour>(false))
      if (b->isActiveAndEnabled()) behaviours.push_back(b);
  });
  for (Behaviour* b : behaviours) Guarded(*b, "OnApplicationFocus", [&] { b->OnApplicationFocus(focused); });
  for (auto& s : systems_) s->FocusChanged(focused);
}

}  // namespace engine
