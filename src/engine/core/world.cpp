#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <optional>
#include <unordered_map>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"

namespace engine {

namespace {

World* gCurrent = nullptr;

struct SystemEntry {
  std::type_index type;
  World::SystemFactory factory;
  int order;
};
std::vector<SystemEntry>& SystemFactories() {
  static std::vector<SystemEntry> entries;
  return entries;
}

// Objects a background load makes per frame. Small enough to keep a frame short on a phone-sized
// budget, large enough that a 5 000-object scene loads in a few seconds.
constexpr size_t kAsyncObjectsPerFrame = 400;

constexpr int kPhysicsList = 0, kTickList = 1, kLateList = 2, kGuiList = 3;
constexpr unsigned kListBits[4] = {Behaviour::kPhysicsStep, Behaviour::kTick, Behaviour::kLateTick, Behaviour::kGui};

template <class F> void Guarded(const Component& c, const char* hook, F&& f) {
  // No exception escapes a frame: one misbehaving component must not take the game down.
  try {
    f();
  } catch (const std::exception& e) {
    Log::Write(std::string("exception in ") + c.type().name + "." + hook + " on " + c.object().Path() + ": " + e.what());
  } catch (...) {
    Log::Write(std::string("unknown exception in ") + c.type().name + "." + hook + " on " + c.object().Path());
  }
}

}  // namespace

struct World::PendingLoad {
  std::string name;
  std::shared_ptr<AsyncOperation> op;  // null for a plain load
  std::unique_ptr<Scene> staging;
  std::unique_ptr<SceneLoader> loader;
  int stage = 0;
};

struct World::Impl {
  std::vector<Behaviour*> lists[4];
  bool dirty[4] = {false, false, false, false};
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

// ---- construction -----------------------------------------------------------------------------

World::World(WorldConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {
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

  auto factories = SystemFactories();
  std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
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

bool World::RegisterSystem(std::type_index type, SystemFactory factory, int order) {
  SystemFactories().push_back({type, std::move(factory), order});
  return true;
}

World::ActivationHold::ActivationHold(World& w) : world(w) { ++world.impl_->hold; }
World::ActivationHold::~ActivationHold() { --world.impl_->hold; }

// ---- lifecycle --------------------------------------------------------------------------------

void World::AddToLists(Behaviour& b) {
  for (int k = 0; k < 4; ++k) {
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
    if (b && !b->started_ && c.live_) impl_->startQueue.push_back(b);
  } else if (!want && c.live_) {
    c.live_ = false;
    if (b) for (int k = 0; k < 4; ++k) RemoveFromList(*b, k);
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
  std::function<void(Object&)> mark = [&](Object& o) {
    o.destroyed_ = true;
    for (auto& c : o.components_) {
      c->destroyed_ = true;
      if (c->isBehaviour_)
        for (int k = 0; k < 4; ++k) RemoveFromList(static_cast<Behaviour&>(*c), k);
    }
    for (auto& c : o.children_) mark(*c);
  };
  mark(*object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  if (component->isBehaviour_)
    for (int k = 0; k < 4; ++k) RemoveFromList(static_cast<Behaviour&>(*component), k);
  impl_->componentDestroyQueue.push_back(component);
}

void World::TearDownComponent(Component& c) {
  Behaviour* b = c.isBehaviour_ ? static_cast<Behaviour*>(&c) : nullptr;
  if (c.live_) {
    c.live_ = false;
    if (b) for (int k = 0; k < 4; ++k) RemoveFromList(*b, k);
    for (auto& s : systems_) s->ComponentActiveChanged(c, false);
    Guarded(c, "OnDisable", [&] { c.Disabled(); });
  }
  if (c.awoken_) {
    Guarded(c, "OnDestroy", [&] { c.Destroyed(); });
    for (auto& s : systems_) s->ComponentDestroyed(c);
  }
  if (b) {
    for (int k = 0; k < 4; ++k) RemoveFromList(*b, k);
    CancelInvoke(*b, "");
    StopAllRoutines(*b);
    auto& q = impl_->startQueue;
    q.erase(std::remove(q.begin(), q.end(), b), q.end());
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
        if (it->get() == c) { list.erase(it); break; }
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
  for (int k = 0; k < 4; ++k) CompactList(k);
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
  return {impl_->gameTime, impl_->fixedAccumulator, impl_->fixedTime, Time::realtimeSinceStartup, Time::unscaledTime,
          Time::frameCount};
}

void World::SetClock(const Clock& c) {
  const double game = c.gameTime - impl_->gameTime;
  const double real = c.realtime - Time::realtimeSinceStartup;
  for (auto& i : impl_->invokes) i.due += game;
  for (auto& t : impl_->timedDestroy) t.due += game;
  for (auto& r : impl_->routines) {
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
  for (Behaviour* b : queue) {
    if (!b->live_ || b->started_ || b->destroyed_) continue;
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
  constexpr const char* kName = k == kPhysicsList ? "OnPhysicsStep" : k == kTickList ? "OnTick" : k == kLateList ? "OnLateTick" : "OnGui";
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

// ---- scheduler --------------------------------------------------------------------------------

void World::Invoke(Behaviour& owner, std::string_view method, float delay, float repeat) {
  if (!owner.type().FindHandler(method)) {
    Log::Write("Invoke: " + owner.type().name + " has no handler \"" + std::string(method) + "\"");
    return;
  }
  impl_->invokes.push_back({&owner, std::string(method), impl_->gameTime + std::max(0.0f, delay),
                            repeat > 0 ? repeat : 0.0, false});
}

void World::CancelInvoke(Behaviour& owner, std::string_view method) {
  for (auto& e : impl_->invokes)
    if (e.owner == &owner && (method.empty() || e.method == method)) e.dead = true;
}

bool World::IsInvoking(const Behaviour& owner, std::string_view method) const {
  for (const auto& e : impl_->invokes)
    if (!e.dead && e.owner == &owner && (method.empty() || e.method == method)) return true;
  return false;
}

RoutineId World::StartRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner.object_ || !owner.object_->activeInHierarchy() || owner.destroyed_) {
    Log::Write("StartRoutine: " + owner.type().name + " on an inactive object cannot start a routine");
    h.destroy();
    return 0;
  }
  const RoutineId id = ++impl_->lastRoutine;
  h.resume();  // runs at once up to its first wait
  if (h.done()) {
    h.destroy();
    return id;
  }
  impl_->routines.push_back({&owner, id, h, Time::frameCount, false});
  return id;
}

void World::StopRoutine(Behaviour& owner, RoutineId id) {
  for (auto& r : impl_->routines)
    if (r.owner == &owner && r.id == id && !r.dead) {
      r.dead = true;
      r.handle.destroy();
    }
}

void World::StopAllRoutines(Behaviour& owner) {
  for (auto& r : impl_->routines)
    if (r.owner == &owner && !r.dead) {
      r.dead = true;
      r.handle.destroy();
    }
}

void World::ResumeRoutines(bool fixedStep) {
  auto& rs = impl_->routines;
  const size_t n = rs.size();
  for (size_t i = 0; i < n; ++i) {
    if (rs[i].dead) continue;
    const RoutineWait& w = rs[i].handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::FixedStep: ready = fixedStep; break;
      case WaitKind::Frame: ready = !fixedStep && rs[i].frame < Time::frameCount; break;
      case WaitKind::GameSeconds: ready = !fixedStep && impl_->gameTime >= w.until; break;
      case WaitKind::RealSeconds: ready = !fixedStep && Time::realtimeSinceStartup >= w.until; break;
      case WaitKind::Condition: ready = !fixedStep && w.condition && w.condition(); break;
      case WaitKind::None: ready = !fixedStep; break;
    }
    if (!ready) continue;
    Routine::Handle h = rs[i].handle;
    Behaviour* owner = rs[i].owner;
    Guarded(*owner, "routine", [&] { h.resume(); });
    // The routine may have been stopped by its own code; `rs` may have grown.
    if (rs[i].dead) continue;
    if (h.done()) {
      rs[i].dead = true;
      h.destroy();
    } else {
      rs[i].frame = Time::frameCount;
    }
  }
  if (!fixedStep) rs.erase(std::remove_if(rs.begin(), rs.end(), [](auto& r) { return r.dead; }), rs.end());
}

void World::RunDue() {
  auto& inv = impl_->invokes;
  const size_t n = inv.size();
  for (size_t i = 0; i < n; ++i) {
    if (inv[i].dead || inv[i].due > impl_->gameTime) continue;
    Behaviour* owner = inv[i].owner;
    const std::string method = inv[i].method;
    if (inv[i].repeat > 0) inv[i].due += inv[i].repeat;
    else inv[i].dead = true;
    if (const HandlerInfo* h = owner->type().FindHandler(method)) {
      Guarded(*owner, method.c_str(), [&] {
        if (auto err = h->call(*owner, nullptr); !err.empty()) Log::Write("Invoke " + method + ": " + err);
      });
    }
  }
  inv.erase(std::remove_if(inv.begin(), inv.end(), [](auto& e) { return e.dead; }), inv.end());
  ResumeRoutines(false);
}

// ---- scenes -----------------------------------------------------------------------------------

bool World::QueueLoad(std::string name, std::shared_ptr<AsyncOperation> op) {
  if (name.empty()) {
    Log::Write("LoadScene: no scene name");
    if (op) { op->failed_ = true; op->done_ = true; }
    return false;
  }
  if (impl_->pending && impl_->pending->op) {
    Log::Write("LoadScene: the background load of " + impl_->pending->name + " gives way to " + name);
    if (impl_->pending->loader) impl_->pending->loader->Abandon();
    impl_->pending->op->failed_ = true;
    impl_->pending->op->done_ = true;
  }
  impl_->pending.emplace();
  impl_->pending->name = std::move(name);
  impl_->pending->op = std::move(op);
  return true;
}

bool World::LoadScene(std::string_view name) { return QueueLoad(std::string(name), nullptr); }

bool World::LoadScene(int buildIndex) {
  const std::string name = build_.NameOf(buildIndex);
  if (name.empty()) {
    Log::Write("LoadScene: no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return QueueLoad(name, nullptr);
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  QueueLoad(std::string(name), op);
  return op;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex) {
  const std::string name = build_.NameOf(buildIndex);
  if (name.empty()) {
    Log::Write("LoadSceneAsync: no scene at build index " + std::to_string(buildIndex));
    auto op = std::make_shared<AsyncOperation>();
    op->failed_ = op->done_ = true;
    return op;
  }
  return LoadSceneAsync(name);
}

bool World::BeginLoad(PendingLoad& p) {
  std::string text, error;
  const std::string file = "scenes/" + p.name + ".json";
  if (!Assets::ReadText(file, text, &error)) {
    Log::Write("LoadScene " + p.name + ": " + error);
    return false;
  }
  p.staging = std::make_unique<Scene>(*this, p.name, build_.IndexOf(p.name));
  p.loader = std::make_unique<SceneLoader>(*this, file, *p.staging);
  if (!p.loader->Parse(text)) {
    Log::Write("LoadScene " + p.name + ": " + p.loader->error());
    return false;
  }
  return true;
}

void World::SwitchTo(std::unique_ptr<Scene> next) {
  for (auto& r : active_->roots_) Destroy(r.get());
  FlushDestroyed();
  active_ = std::move(next);
  active_->live_ = true;
  // A creation hook may keep its root across loads, which takes it out of this list: walk a copy.
  std::vector<Object*> roots;
  roots.reserve(active_->roots_.size());
  for (auto& r : active_->roots_) roots.push_back(r.get());
  for (Object* r : roots) Refresh(*r);
  for (auto& s : systems_) s->SceneSwitched(*active_);
}

void World::ProcessPendingLoad() {
  if (!impl_->pending) return;
  PendingLoad& p = *impl_->pending;
  auto fail = [&](const std::string& why) {
    if (!why.empty()) Log::Write("LoadScene " + p.name + ": " + why);
    if (p.loader) p.loader->Abandon();
    if (p.op) { p.op->failed_ = true; p.op->done_ = true; }
    impl_->pending.reset();
  };
  if (!p.op) {
    if (!BeginLoad(p)) return fail("");
    if (!p.loader->Finish()) return fail(p.loader->error());
    auto staged = std::move(p.staging);
    impl_->pending.reset();
    SwitchTo(std::move(staged));
    return;
  }
  // Background load: one step per frame, with progress the loading screen can show.
  switch (p.stage) {
    case 0:
      if (!BeginLoad(p)) return fail("");
      p.op->progress_ = 0.05f;
      p.stage = 1;
      return;
    case 1:
      if (p.loader->CreateSome(kAsyncObjectsPerFrame)) p.stage = 2;
      if (!p.loader->error().empty()) return fail(p.loader->error());
      p.op->progress_ = 0.05f + 0.85f * p.loader->progress();
      return;
    default: {
      if (!p.loader->Finish()) return fail(p.loader->error());
      auto staged = std::move(p.staging);
      auto op = p.op;
      impl_->pending.reset();
      SwitchTo(std::move(staged));
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
}

bool World::LoadSceneNow(std::string_view name) {
  PendingLoad p;
  p.name = std::string(name);
  if (!BeginLoad(p)) return false;
  if (!p.loader->Finish()) {
    Log::Write("LoadScene " + p.name + ": " + p.loader->error());
    p.loader->Abandon();
    return false;
  }
  SwitchTo(std::move(p.staging));
  return true;
}

bool World::LoadSceneFromJson(std::string_view name, Json document) {
  auto staging = std::make_unique<Scene>(*this, std::string(name), build_.IndexOf(name));
  SceneLoader loader(*this, std::string(name), *staging);
  if (!loader.Use(std::move(document)) || !loader.Finish()) {
    Log::Write("LoadScene " + std::string(name) + ": " + loader.error());
    loader.Abandon();
    return false;
  }
  SwitchTo(std::move(staging));
  return true;
}

void World::DontDestroyOnLoad(Object& root) {
  if (root.parent_) {
    Log::Write("DontDestroyOnLoad: " + root.Path() + " is not a root object; keeping its root instead");
    Object* top = &root;
    while (top->parent_) top = top->parent_;
    DontDestroyOnLoad(*top);
    return;
  }
  Scene* from = root.scene_;
  if (!from || from == persistent_.get()) return;
  for (auto it = from->roots_.begin(); it != from->roots_.end(); ++it)
    if (it->get() == &root) {
      std::unique_ptr<Object> moved = std::move(*it);
      from->roots_.erase(it);
      root.scene_ = persistent_.get();
      persistent_->roots_.push_back(std::move(moved));
      break;
    }
  Refresh(root);
}

// ---- objects ----------------------------------------------------------------------------------

Object* World::CreateObject(std::string name, Object* parent) {
  Object* o = MakeObject(std::move(name), parent, parent ? *parent->scene() : *active_);
  Refresh(*o);
  return o;
}

namespace {
class CopyResolver : public RefResolver {
 public:
  CopyResolver(const World& w, const std::unordered_map<uint64_t, Object*>& map) : world_(w), map_(map) {}
  Object* Resolve(const Json& v, std::string& error) const override {
    if (!v.is_object() || !v.contains("$id")) {
      error = "unexpected reference " + v.dump();
      return nullptr;
    }
    const uint64_t id = v["$id"].get<uint64_t>();
    if (auto it = map_.find(id); it != map_.end()) return it->second;
    Object* o = world_.FindById(id);
    if (!o) error = "reference to an object that no longer exists";
    return o;
  }

 private:
  const World& world_;
  const std::unordered_map<uint64_t, Object*>& map_;
};
}  // namespace

Object* World::Instantiate(const Object& original, Object* parent) {
  Scene& scene = parent ? *parent->scene() : *active_;
  std::unordered_map<uint64_t, Object*> map;
  std::vector<std::pair<const Component*, Component*>> comps;
  Object* root = nullptr;
  {
    ActivationHold hold(*this);
    std::function<Object*(const Object&, Object*)> clone = [&](const Object& src, Object* into) {
      Object* o = MakeObject(src.name_, into, scene);
      o->tag = src.tag;
      o->layer = src.layer;
      o->activeSelf_ = src.activeSelf_;
      o->transform_.localPosition = src.transform_.localPosition;
      o->transform_.localRotation = src.transform_.localRotation;
      o->transform_.localScale = src.transform_.localScale;
      map[src.id_] = o;
      for (const auto& c : src.components_) {
        if (c->destroyed_ || !c->type_->create) continue;
        Component* copy = o->Attach(c->type_->create(), *c->type_);
        copy->enabled_ = c->enabled_;
        comps.emplace_back(c.get(), copy);
      }
      for (const auto& child : src.children_)
        if (!child->destroyed_) clone(*child, o);
      return o;
    };
    root = clone(original, parent);
    if (!parent) {
      // A copy keeps the original's world pose.
      root->transform_.localPosition = original.transform_.position();
      root->transform_.localRotation = original.transform_.rotation();
    }
    CopyResolver resolver(*this, map);
    for (auto& [src, dst] : comps)
      for (const auto& f : src->type_->fields) {
        if (auto err = f.set(*dst, f.get(*src), &resolver); !err.empty())
          Log::Write("Instantiate " + original.name_ + ": " + src->type_->name + "." + f.name + ": " + err);
      }
  }
  Refresh(*root);
  return root;
}

Object* World::Instantiate(const Object& original, const Vec3& position, const Quat& rotation) {
  Object* o = Instantiate(original, nullptr);
  o->transform_.localPosition = position;
  o->transform_.localRotation = rotation;
  return o;
}

Object* World::InstantiateTemplate(const char* key, std::string_view name, Object* parent) {
  Scene& scene = parent ? *parent->scene() : *active_;
  SceneLoader loader(*this, std::string(key) + "s/" + std::string(name) + ".json", scene, parent);
  Json doc = {{"objects", Json::array({Json{{key, std::string(name)}}})}};
  if (!loader.Use(doc) || !loader.Finish() || loader.createdRoots().empty()) {
    Log::Write("Instantiate " + std::string(key) + " " + std::string(name) + ": " + loader.error());
    loader.Abandon();
    return nullptr;
  }
  Object* root = loader.createdRoots().front();
  Refresh(*root);
  return root;
}

Object* World::InstantiatePrefab(std::string_view name, Object* parent) { return InstantiateTemplate("prefab", name, parent); }

Object* World::LoadResource(std::string_view name, bool keepAcrossLoads) {
  Object* o = InstantiateTemplate("resource", name, nullptr);
  if (o && keepAcrossLoads) DontDestroyOnLoad(*o);
  return o;
}

Object* World::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots_) {
      if (r->destroyed_ || r->name_ != first) continue;
      if (slash == std::string_view::npos) return r.get();
      if (Transform* t = r->transform_.Find(path.substr(slash + 1)))
        if (!t->object().destroyed_) return &t->object();
    }
  return nullptr;
}

namespace {
Object* FindTagIn(Object& o, std::string_view tag) {
  if (o.destroyed() || !o.activeSelf()) return nullptr;
  if (o.tag == tag) return &o;
  for (const auto& c : o.children())
    if (Object* f = FindTagIn(*c, tag)) return f;
  return nullptr;
}
void CollectTag(Object& o, std::string_view tag, std::vector<Object*>& out) {
  if (o.destroyed() || !o.activeSelf()) return;
  if (o.tag == tag) out.push_back(&o);
  for (const auto& c : o.children()) CollectTag(*c, tag, out);
}
}  // namespace

Object* World::FindWithTag(std::string_view tag) const {
  Object* found = nullptr;
  ForEachRoot([&](Object& r) {
    if (!found) found = FindTagIn(r, tag);
  });
  return found;
}

std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  ForEachRoot([&](Object& r) { CollectTag(r, tag, out); });
  return out;
}

void World::ForEachRoot(const std::function<void(Object&)>& fn) const {
  for (const Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    for (size_t i = 0; i < s->roots_.size(); ++i)
      if (!s->roots_[i]->destroyed_) fn(*s->roots_[i]);
  }
}

// ---- Behaviour's scheduling forwards ----------------------------------------------------------

void Behaviour::Invoke(std::string_view method, float delay) { object().world().Invoke(*this, method, delay, 0); }
void Behaviour::InvokeRepeating(std::string_view method, float delay, float repeat) {
  object().world().Invoke(*this, method, delay, repeat);
}
void Behaviour::CancelInvoke() { object().world().CancelInvoke(*this, ""); }
void Behaviour::CancelInvoke(std::string_view method) {
  if (!method.empty()) object().world().CancelInvoke(*this, method);
}
bool Behaviour::IsInvoking(std::string_view method) const { return object().world().IsInvoking(*this, method); }
RoutineId Behaviour::StartRoutine(Routine routine) { return object().world().StartRoutine(*this, std::move(routine)); }
void Behaviour::StopRoutine(RoutineId id) { object().world().StopRoutine(*this, id); }
void Behaviour::StopAllRoutines() { object().world().StopAllRoutines(*this); }
void Behaviour::OnRenderImage(RenderTexture&, RenderTexture&) {}

}  // namespace engine
