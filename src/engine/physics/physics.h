#pragma once
// The physics world (an engine System that owns Bullet) and the static Physics queries the game
// and the vehicle package use: ray casts, sphere casts, gravity, the layer collision matrix.
//
// Stepping: one Bullet step of Time::fixedDeltaTime per fixed step, right after the behaviours'
// OnPhysicsStep hooks, then trigger and collision events. Dynamic bodies write their pose back to
// their transforms after each step; a transform moved by code is pushed into Bullet before the
// next one (a teleport for dynamic bodies, a move with velocity for kinematic ones).
//
// Drawing between steps: bodies with RigidbodyInterpolation::Interpolate get their transforms set
// to the pose between the last two steps in Render() (this system runs before the renderer) and
// set back at the next frame's start. Everything game code sees in its hooks is the stepped pose;
// only drawing and the GUI pass see the in-between one.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace physics_detail {
struct Impl;
}

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, null for static geometry
  Object* object() const;          // the body's object, or the collider's
};

enum class QueryTriggerInteraction {
  UseGlobal,  // PhysicsSettings::queriesHitTriggers
  Ignore,
  Collide,
};

// Bit masks of layers, by name.
namespace LayerMask {
int GetMask(std::initializer_list<std::string_view> layerNames);  // unknown names are skipped
constexpr int kEverything = ~0;
}  // namespace LayerMask

// assets/physics.json; every key optional.
struct PhysicsSettings {
  Vec3 gravity{0, -9.81f, 0};
  int solverIterations = 10;
  // Distance within which touching counts as contact, for triggers and collision events alike.
  float contactOffset = 0.01f;
  // Defaults for bodies whose sleepThreshold is negative, and how long a body must be still.
  float sleepThreshold = 0.005f;
  float sleepTime = 1.0f;
  bool queriesHitTriggers = true;
  PhysicMaterial defaultMaterial;
  std::vector<std::pair<std::string, PhysicMaterial>> materials;
  // ignoreLayers[a] has bit b set when layer a and layer b never touch.
  int ignoreLayers[32] = {};

  // Reads a settings document; problems are logged and the defaults kept.
  static PhysicsSettings FromJson(const Json& doc, std::string_view source);
  static PhysicsSettings Load();  // assets/physics.json, defaults when absent
};

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  static PhysicsWorld* Current();  // of World::Current(), or null

  void BeginFrame() override;
  void FixedStep() override;
  void Render() override;

  const PhysicsSettings& settings() const;
  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  bool LayersCollide(int a, int b) const;
  void IgnoreLayerCollision(int a, int b, bool ignore);
  void SetQueriesHitTriggers(bool hit);

  // Brings Bullet up to date with colliders and bodies enabled, changed or moved since the last
  // step. Steps and queries do it themselves.
  void SyncNow();

  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, RaycastHit& hit,
               QueryTriggerInteraction triggers, const Rigidbody* ignore) const;
  // Every hit along the ray, nearest first. Returns the number of hits.
  int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                 std::vector<RaycastHit>& hits, QueryTriggerInteraction triggers) const;
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask,
                  RaycastHit& hit, QueryTriggerInteraction triggers, const Rigidbody* ignore) const;

  int64_t stepCount() const;

  physics_detail::Impl& impl() const { return *impl_; }

 private:
  World& world_;
  std::unique_ptr<physics_detail::Impl> impl_;
};

// Queries of the current world's physics. Without a world they find nothing. They see colliders
// added, removed or changed at once, and transforms moved by code from the next step on (or
// after PhysicsWorld::SyncNow), like the bodies themselves.
class Physics {
 public:
  static int DefaultRaycastLayers();  // every layer but "Ignore Raycast"

  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = 1e30f);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e30f);
  // Like Raycast, but passes through every collider of `ignore` (a truck casting its own wheels).
  static bool RaycastIgnoring(const Rigidbody* ignore, const Vec3& origin, const Vec3& direction, float maxDistance,
                              int layerMask, RaycastHit& hit,
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                        std::vector<RaycastHit>& hits,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask,
                         RaycastHit& hit, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                         const Rigidbody* ignore = nullptr);

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

}  // namespace engine
