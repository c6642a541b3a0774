// Scene loading: queued loads switch at the end of the frame, background loads make a slice of
// objects per frame, and roots kept across loads move to the persistent scene.
#include <algorithm>

#include "engine/core/world_internal.h"

namespace engine {

// ---- scenes -----------------------------------------------------------------------------------

bool World::QueueLoad(std::string name, std::shared_ptr<AsyncOperation> op, Json argument) {
  // A refused request leaves an already pending load untouched. Its operation is marked failed and
  // done together, so code waiting on done does not wait forever.
  if (name.empty()) {
    Log::Write("LoadScene: no scene name");
    if (op) {
      op->failed_ = true;
      op->done_ = true;
    }
    return false;
  }
  // Only one load can be pending, and the latest request wins. A plain load has no operation to
  // settle, so it is replaced without a log line.
  if (impl_->pending && impl_->pending->op) {
    Log::Write("LoadScene: the background load of " + impl_->pending->name + " gives way to " + name);
    if (impl_->pending->loader) impl_->pending->loader->Abandon();
    impl_->pending->op->failed_ = true;
    impl_->pending->op->done_ = true;
  }
  // emplace on a filled optional destroys the old PendingLoad with its staging scene and loader,
  // so the new request starts again at stage 0.
  impl_->pending.emplace();
  impl_->pending->name = std::move(name);
  impl_->pending->op = std::move(op);
  impl_->pending->argument = std::move(argument);
  return true;
}

// True means queued, not loaded: the file is first read in ProcessPendingLoad, and a failure there
// shows up only in the log.
bool World::LoadScene(std::string_view name, Json argument) {
  return QueueLoad(std::string(name), nullptr, std::move(argument));
}

bool World::LoadScene(int buildIndex, Json argument) {
  const std::string name = build_.NameOf(buildIndex);
  if (name.empty()) {
    Log::Write("LoadScene: no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return QueueLoad(name, nullptr, std::move(argument));
}

// The caller gets an operation even for an empty name; QueueLoad has then already marked it failed
// and done.
std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name, Json argument) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  QueueLoad(std::string(name), op, std::move(argument));
  return op;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex, Json argument) {
  const std::string name = build_.NameOf(buildIndex);
  if (name.empty()) {
    Log::Write("LoadSceneAsync: no scene at build index " + std::to_string(buildIndex));
    auto op = std::make_shared<AsyncOperation>();
    op->failed_ = op->done_ = true;
    return op;
  }
  return LoadSceneAsync(name, std::move(argument));
}

// Logs its own failures, which is why ProcessPendingLoad passes an empty reason to fail after it.
bool World::BeginLoad(PendingLoad& p) {
  std::string text, error;
  const std::string file = "scenes/" + p.name + ".json";
  if (!Assets::ReadText(file, text, &error)) {
    Log::Write("LoadScene " + p.name + ": " + error);
    return false;
  }
  p.staging = std::make_unique<Scene>(*this, p.name, build_.IndexOf(p.name));
  p.staging->argument_ = p.argument;
  p.loader = std::make_unique<SceneLoader>(*this, file, *p.staging);
  if (!p.loader->Parse(text)) {
    Log::Write("LoadScene " + p.name + ": " + p.loader->error());
    return false;
  }
  return true;
}

// The old roots are destroyed and flushed while active_ still points at their scene; only then
// does the new one take over and go live. Kept roots survive because DontDestroyOnLoad moved them
// out of this list.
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

// A plain load goes through in a single call. A background load takes at least three: one parses,
// one or more create objects, and the last finishes and switches.
void World::ProcessPendingLoad() {
  if (!impl_->pending) return;
  PendingLoad& p = *impl_->pending;
  auto fail = [&](const std::string& why) {
    if (!why.empty()) Log::Write("LoadScene " + p.name + ": " + why);
    if (p.loader) p.loader->Abandon();
    if (p.op) {
      p.op->failed_ = true;
      p.op->done_ = true;
    }
    // p lives inside the optional, so the reset has to come after everything that uses p.
    impl_->pending.reset();
  };
  if (!p.op) {
    if (!BeginLoad(p)) return fail("");
    if (!p.loader->Finish()) return fail(p.loader->error());
    auto staged = std::move(p.staging);
    // Cleared before the switch, so a LoadScene call from a hook that runs during SwitchTo stays
    // queued as the next load.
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
      // The creation stage covers 0.05 to 0.90 of the bar: a loader halfway through shows 0.05 +
      // 0.85 * 0.5 = 0.475.
      p.op->progress_ = 0.05f + 0.85f * p.loader->progress();
      return;
    default: {
      if (!p.loader->Finish()) return fail(p.loader->error());
      auto staged = std::move(p.staging);
      // The copy keeps the operation reachable after the reset destroys p. It is marked done only
      // after SwitchTo, so whoever sees done finds the new scene active.
      auto op = p.op;
      impl_->pending.reset();
      SwitchTo(std::move(staged));
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
}

// Works on a local PendingLoad, so a load that is already queued stays queued and still runs
// later.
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
    // The topmost object has no parent, so this recursion goes one level deep.
    DontDestroyOnLoad(*top);
    return;
  }
  Scene* from = root.scene_;
  if (!from || from == persistent_.get()) return;
  for (auto it = from->roots_.begin(); it != from->roots_.end(); ++it)
    if (it->get() == &root) {
      // Ownership is taken out of the slot before the erase, which would otherwise delete the
      // object. The erase also invalidates the iterator, hence the break.
      std::unique_ptr<Object> moved = std::move(*it);
      from->roots_.erase(it);
      root.scene_ = persistent_.get();
      persistent_->roots_.push_back(std::move(moved));
      break;
    }
  Refresh(root);
}

}  // namespace engine
