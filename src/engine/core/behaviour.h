#pragma once
// Base of every game behaviour. Override only the hooks you use: the world notices a hook that is
// not overridden the first time it calls it and stops calling it, so idle hooks cost nothing.
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;
struct Collision;
class RenderTexture;

class Behaviour : public Component {
 public:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() { unused_ |= kPhysicsStep; }
  virtual void OnTick() { unused_ |= kTick; }
  virtual void OnLateTick() { unused_ |= kLateTick; }
  virtual void OnGui() { unused_ |= kGui; }
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerLeave(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  // Image effect on the camera of this object. The renderer calls it only for behaviours whose
  // HasRenderImage() is true, so an effect overrides both.
  virtual void OnRenderImage(RenderTexture& src, RenderTexture& dst);
  virtual bool HasRenderImage() const { return false; }
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}

  // Delayed and repeating calls of a registered handler, in game time.
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  bool started() const { return started_; }

  enum Hook : unsigned { kPhysicsStep = 1, kTick = 2, kLateTick = 4, kGui = 8 };
  static constexpr int kHookLists = 4;  // one world list per hook above
  unsigned unusedHooks() const { return unused_; }

 protected:
  void Awake() override { OnCreate(); }
  void Enabled() override { OnEnable(); }
  void Disabled() override { OnDisable(); }
  void Destroyed() override { OnDestroy(); }

 private:
  friend class World;
  unsigned unused_ = 0;
  bool started_ = false;
  int slots_[kHookLists] = {-1, -1, -1, -1};  // positions in the world's per-hook lists, -1 when absent
  int startSlot_ = -1;                        // position in the world's queue of starts, -1 when absent
};

}  // namespace engine
