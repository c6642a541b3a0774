#pragma once
// The world: every loaded scene, the frame loop in the order below, the scheduler, and the engine
// systems (physics, rendering, input, audio, ...) that modules plug in. One world runs at a time;
// World::Current() is it. Tests make their own and drop it to start clean.
//
// One frame: input (systems' BeginFrame); time update; zero or more fixed steps (OnPhysicsStep
// hooks, systems' FixedStep: world step, triggers, collisions; routines waiting for a step);
// starts; ticks; due delayed calls and routines; late ticks; rendering (systems' Render, then the
// GUI pass); end of frame (deferred destruction, scene switch, systems' EndFrame).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine {

// An engine module's per-frame work. Systems are created once per world, in registration order.
class System {
 public:
  virtual ~System() = default;
  virtual void BeginFrame() {}  // input events
  virtual void FixedStep() {}   // after the behaviours' OnPhysicsStep
  virtual void Render() {}      // cameras, effects, UI
  virtual void Gui() {}         // after the behaviours' OnGui
  virtual void EndFrame() {}    // after destruction and scene switch
  virtual void ComponentCreated(Component&) {}
  virtual void ComponentDestroyed(Component&) {}
  virtual void ComponentActiveChanged(Component&, bool live) {}
  virtual void SceneSwitched(Scene&) {}
  virtual void FocusChanged(bool focused) {}
  virtual void Quitting() {}
};

struct WorldConfig {
  bool headless = true;
  std::string assetsDir;                     // empty: Assets::DefaultRoot()
  std::string dataDir;                       // empty: the platform's data folder, decided by the app
  float virtualFrameSeconds = 1.0f / 60.0f;  // headless clock step
  uint64_t seed = 0;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current();
  static World& Get();  // asserts there is one
  const WorldConfig& config() const { return config_; }
  bool headless() const { return config_.headless; }

  // ---- frames ----
  // Advances one frame; realDeltaSeconds < 0 takes the virtual clock's step.
  void Frame(double realDeltaSeconds = -1);
  void RunFrames(int64_t n);
  void RunSeconds(double gameOrRealSeconds);  // frames on the virtual clock until that much real time
  // The clock between two frames. A recorded run notes it where it starts and its playback puts
  // it back, so fixed steps fall on the same frames and timers see the same times; what is pending
  // (delayed calls, routines, timed destruction) moves along with it.
  struct Clock {
    double gameTime = 0, fixedAccumulator = 0, fixedTime = 0, realtime = 0;
    float unscaledTime = 0;
    int64_t frameCount = 0;
  };
  Clock clock() const;
  void SetClock(const Clock& clock);
  // ---- changes to the tree, for systems that mirror it ----
  // Each count goes up with every change of its kind and never repeats: a system that finds the
  // count it saw last time knows that no such change happened since. Writes count only for
  // transforms someone watches (Transform::Watch); marks count every Destroy of an object or a
  // component; layer changes count every object given another layer.
  uint64_t watchedTransformWrites() const { return watchedTransformWrites_; }
  uint64_t destroyMarks() const { return destroyMarks_; }
  uint64_t layerChanges() const { return layerChanges_; }

  bool quitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }
  void SetFocus(bool focused);

  // ---- scenes ----
  // Replaces every loaded scene (kept objects stay) at the end of the frame. `argument` travels
  // with the load: the scene it makes hands it to its components (Scene::argument()), so what a
  // scene is asked to do comes with the asking instead of through a static a later ask overwrites.
  bool LoadScene(std::string_view name, Json argument = {});
  bool LoadScene(int buildIndex, Json argument = {});
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, Json argument = {});
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, Json argument = {});
  // Loads now, outside any frame (start-up and tests). Returns false with a log line on failure.
  bool LoadSceneNow(std::string_view name);
  // Builds a scene from a document in memory, now (tests and tools). `name` is what it reports.
  bool LoadSceneFromJson(std::string_view name, Json document);
  Scene* activeScene() const { return active_.get(); }
  Scene& persistentScene() { return *persistent_; }
  const BuildList& buildList() const { return build_; }
  void DontDestroyOnLoad(Object& root);

  // ---- objects ----
  Object* CreateObject(std::string name, Object* parent = nullptr);
  // Deep copy: every registered field is copied; references inside the copy point into the copy.
  Object* Instantiate(const Object& original, Object* parent = nullptr);
  Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation);
  // Instantiates a prefab from assets/prefabs/NAME.json; nullptr with a log line on failure.
  Object* InstantiatePrefab(std::string_view name, Object* parent = nullptr);
  // Makes the object of assets/resources/NAME.json (laid out like a prefab), kept across scene
  // loads when asked: data objects such as the level catalogue live this way.
  Object* LoadResource(std::string_view name, bool keepAcrossLoads = true);
  void Destroy(Object* object, float delaySeconds = 0);
  void Destroy(Component* component);
  // "Root/Child/Name" over every loaded scene, kept objects included.
  Object* Find(std::string_view path) const;
  Object* FindWithTag(std::string_view tag) const;
  std::vector<Object*> FindAllWithTag(std::string_view tag) const;
  template <class T> T* FindObjectOfType(bool includeInactive = false) const;
  template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  void ForEachRoot(const std::function<void(Object&)>& fn) const;

  // ---- systems ----
  template <class T> T* GetSystem() const {
    auto it = systemIndex_.find(typeid(T));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Systems register a factory at static-initialisation time; each world makes one of each.
  using SystemFactory = std::function<std::unique_ptr<System>(World&)>;
  // `order` is the system's place in frame_order.h; a place holds one system, and a world refuses
  // to start (std::logic_error naming both) when two are registered at one.
  static bool RegisterSystem(std::type_index type, const char* name, SystemFactory factory, int order);

  // ---- scheduler (used through Behaviour) ----
  void Invoke(Behaviour& owner, std::string_view method, float delay, float repeat);
  void CancelInvoke(Behaviour& owner, std::string_view method);  // empty: all of the owner's
  bool IsInvoking(const Behaviour& owner, std::string_view method) const;
  RoutineId StartRoutine(Behaviour& owner, Routine routine);
  void StopRoutine(Behaviour& owner, RoutineId id);
  void StopAllRoutines(Behaviour& owner);

  Object* FindById(uint64_t id) const;

  // ---- internals used by Object and the scene loader ----
  uint64_t NextObjectId() { return ++lastObjectId_; }
  void OnComponentAttached(Component& c);
  void OnActiveChanged(Object& o);
  Object* MakeObject(std::string name, Object* parent, Scene& scene);
  // Removes an object that never went live (a failed load), without lifecycle calls.
  void DiscardUnactivated(Object* root);
  // While one is alive, new components wait to be activated: the loader sets their fields first.
  struct ActivationHold {
    explicit ActivationHold(World& w);
    ~ActivationHold();
    World& world;
  };

 private:
  friend class SceneLoader;
  friend class Transform;
  friend class Object;
  struct Impl;
  void AddToLists(Behaviour& b);
  void RemoveFromList(Behaviour& b, int list);
  void RemoveFromAllLists(Behaviour& b);
  void CompactList(int list);
  void UpdateLive(Component& c);
  void Refresh(Object& o);
  void Unlink(Object& o);
  void ForgetSubtree(Object& o);
  void TearDownComponent(Component& c);
  void TearDown(Object& o);
  void FlushDestroyed();
  void FixedStep(double fixed);
  void RunStarts();
  template <int list> void RunList();
  void ReportException(Behaviour& b, const char* hook);
  void RunDue();
  void ResumeRoutines(bool fixedStep);
  bool QueueLoad(std::string name, std::shared_ptr<AsyncOperation> op, Json argument);
  Object* InstantiateTemplate(const char* key, std::string_view name, Object* parent);
  struct PendingLoad;
  bool BeginLoad(PendingLoad& p);
  void SwitchTo(std::unique_ptr<Scene> next);
  void ProcessPendingLoad();
  WorldConfig config_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  BuildList build_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemIndex_;
  uint64_t lastObjectId_ = 0;
  bool quit_ = false;
  uint64_t watchedTransformWrites_ = 0;
  uint64_t destroyMarks_ = 0;
  uint64_t layerChanges_ = 0;
};

template <class T> T* World::FindObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  ForEachRoot([&](Object& root) {
    if (!found) found = root.GetComponentInChildren<T>(includeInactive);
  });
  return found;
}

template <class T> std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachRoot([&](Object& root) {
    for (T* t : root.GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  });
  return out;
}

}  // namespace engine

#define VARNOK_SYSTEM(Type, order)                                                                                     \
  [[maybe_unused]] static const bool VARNOK_CONCAT(kVarnokSystem_, Type) = ::engine::World::RegisterSystem(            \
      typeid(Type), #Type, [](::engine::World& w) -> std::unique_ptr<::engine::System> { return std::make_unique<Type>(w); }, \
      order)
