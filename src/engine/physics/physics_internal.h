#pragma once
// Private to the physics module: how colliders and bodies map onto Bullet objects. Nothing outside
// src/engine/physics includes this (or any Bullet header).
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The bit of a layer in a layer mask; layers outside 0 to 31 have none.
inline int LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1 << layer : 0; }

// Scales within a relative 1e-5 of each other: a shape built for one fits the other.
inline bool SameScale(const Vec3& a, const Vec3& b) {
  const Vec3 d = glm::abs(a - b);
  const Vec3 m = glm::max(glm::abs(a), glm::abs(b));
  return d.x <= 1e-5f * std::max(1.0f, m.x) && d.y <= 1e-5f * std::max(1.0f, m.y) && d.z <= 1e-5f * std::max(1.0f, m.z);
}

struct Impl;
struct BodyState;
struct Proxy;

enum class ShapeKind { None, Box, Sphere, Capsule, ConvexMesh, TriangleMesh, HeightField };
// Where a collider sits in Bullet: a child of its body's shape, a separate object that follows its
// body (triggers; exact meshes on kinematic bodies), static geometry of its own, or nowhere.
enum class Role { None, Member, Follower, Standalone };

// One object on the way from a collider or body up to the root, with the local pose it had when
// we last looked and the transform's change count at that time. An equal count says at once that
// nothing moved; only when it differs are the poses compared, so that writing back the value a
// transform already had (drawing interpolated poses and taking them back) still counts as still.
struct ChainLink {
  Object* object = nullptr;
  uint64_t version = 0;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
};
enum class ChainState { Same, Moved, Reparented };

// A rigid pose plus the scale that was baked into the shape.
struct ScaledPose {
  btTransform pose;
  Vec3 scale{1, 1, 1};
};

// Every step looks at every collider and body to see whether code changed it: what that look
// reads comes first, in the first two cache lines, and the states start on a line of their own.
struct alignas(64) ColliderState {
  static void Bind(Collider& c, ColliderState* s) { c.state_ = s; }
  Collider* collider = nullptr;
  BodyState* body = nullptr;  // the body it was placed with
  Role role = Role::None;
  ShapeKind kind = ShapeKind::Box;
  bool live = true;
  bool lastTrigger = false;
  int layer = 0;
  size_t posedLevels = 0;        // how many links of the chain decide where the shape sits
  std::vector<ChainLink> chain;  // own object up to its root
  Vec3 lastCenter{0, 0, 0};
  std::array<float, 4> lastShapeKey{};
  float lastFriction = -1, lastBounciness = -1;
  std::string lastMaterialName;

  Impl* impl = nullptr;
  uint64_t id = 0;               // creation order: events come out in the same order every run
  Object* bodyObject = nullptr;  // kept for events after the body is gone
  Proxy* proxy = nullptr;        // the Bullet object it is part of
  int childIndex = -1;

  std::unique_ptr<btCollisionShape> shape;
  Vec3 shapeOrigin{0, 0, 0};  // where the shape's origin sits in the collider object's local frame
  Vec3 builtScale{0, 0, 0};
  float volume = 0;
  bool shapeDirty = true;
  bool warnedDynamicMesh = false;

  // What Bullet needs kept alive, and mesh or height data read from assets.
  std::unique_ptr<btTriangleMesh> triangleMesh;
  std::vector<float> heightData;
  bool assetLoaded = false;
  std::vector<Vec3> assetVertices;
  std::vector<int> assetTriangles;
  std::vector<float> assetHeights;
  int assetColumns = 0, assetRows = 0;

  PhysicMaterial material;
};

// One Bullet collision object of ours.
struct Proxy {
  Impl* impl = nullptr;
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btCompoundShape> compound;
  BodyState* body = nullptr;  // the body it moves with; null for static geometry
  bool main = false;          // the body's own rigid body
  bool trigger = false;
  bool inWorld = false;
  bool wakeForStep = false;               // static object moved: let it meet sleeping bodies once
  std::vector<ColliderState*> colliders;  // by compound child index, or the single one
  btTransform followOffset = btTransform::getIdentity();
  int layers = 0;  // union of the colliders' layer bits

  ColliderState* ColliderAt(int index) const {
    if (colliders.empty()) return nullptr;
    if (compound && index >= 0 && index < static_cast<int>(colliders.size()))
      return colliders[static_cast<size_t>(index)];
    return colliders[0];
  }
  btRigidBody* rigid() const { return btRigidBody::upcast(object.get()); }
};

// Laid out like ColliderState: the fields every step reads first (the look for changes, the
// velocities kept before the step, the followers and the Bullet body), the rest after.
struct alignas(64) BodyState {
  static void Bind(Rigidbody& r, BodyState* s) { r.state_ = s; }
  Rigidbody* rb = nullptr;
  bool live = true;
  bool dirty = true;
  bool kinematic = false, useGravity = true;
  bool nested = false;  // another body above it in the tree
  bool hasMovePosition = false, hasMoveRotation = false;
  bool built = false;
  // Fields as last applied.
  int constraints = -1;
  float mass = -1, drag = -1, angularDrag = -1, sleepThreshold = -2, maxAngularVelocity = 0;
  std::vector<ChainLink> chain;

  // Velocities at the start of the step, for how hard new contacts met.
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  std::vector<Proxy*> followers;
  Proxy main;
  btVector3 preOrigin{0, 0, 0};

  Impl* impl = nullptr;
  std::unique_ptr<btCompoundShape> emptyShape;
  std::vector<ColliderState*> members;

  btTransform comOffset = btTransform::getIdentity();  // Bullet body frame in the object's rigid frame
  btTransform comOffsetInverse = btTransform::getIdentity();
  Vec3 comLocal{0, 0, 0};
  Vec3 inertiaLocal{1, 1, 1};

  int depth = 0;
  Vec3 lastScale{1, 1, 1};

  Vec3 movePosition{0, 0, 0};
  Quat moveRotation{1, 0, 0, 0};

  // Interpolation: object poses after the last two steps, and what Render() wrote.
  Vec3 prevPos{0, 0, 0}, currPos{0, 0, 0};
  Quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
  bool drawn = false;
  Vec3 savedLocalPos{0, 0, 0}, drawnLocalPos{0, 0, 0};
  Quat savedLocalRot{1, 0, 0, 0}, drawnLocalRot{1, 0, 0, 0};

  btRigidBody* rigid() const { return main.rigid(); }
  bool dynamic() const { return !kinematic; }
};

// A pair of colliders touching (contacts) or overlapping (triggers) in the last step.
struct Pair {
  ColliderState* a = nullptr;
  ColliderState* b = nullptr;
  const btPersistentManifold* manifold = nullptr;
  bool aIsBody0 = true;
  bool announced = true;
  bool dead = false;
  uint64_t key = 0;  // both creation numbers, so that sorting never looks behind the pointers
  bool operator<(const Pair& o) const { return key < o.key; }
  bool Same(const Pair& o) const { return key == o.key; }
};

struct PendingCollision {
  ColliderState* a;
  ColliderState* b;
  Vec3 relativeVelocityOfBOnA;
  int contactCount;
  std::array<ContactPoint, 4> contactsOnA;  // normals pointing from b to a
};

// Trigger pairs only ever ask whether two shapes overlap, never how deep or along which normal.
// For convex pairs Bullet answers deep overlaps with its full depth search, and cargo lying inside
// a counting volume is a deep overlap every step: that search was the largest single cost of a
// loaded truck. Trigger pairs get a convex algorithm whose depth step is a plain overlap test.
struct OverlapOnlyDepth : btConvexPenetrationDepthSolver {
  bool calcPenDepth(btVoronoiSimplexSolver& simplex, const btConvexShape* a, const btConvexShape* b,
                    const btTransform& transA, const btTransform& transB, btVector3& v, btVector3& pointOnA,
                    btVector3& pointOnB, btIDebugDraw* debugDraw) override;
};

// A trigger pair of a box against a box, sphere or capsule, answered once by a closed form
// (trigger_overlap.cpp).
class TriggerOverlapAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  TriggerOverlapAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                          const btCollisionObjectWrapper* b);
  ~TriggerOverlapAlgorithm() override;
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                 btManifoldResult* result) override;
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  // Whether the pair of shapes is one this algorithm answers.
  static bool Handles(const btCollisionShape* a, const btCollisionShape* b);
  // The gap between the box's surface and the other shape's: negative (not a depth) when they
  // overlap; for two boxes only whether they do (a large gap when not).
  static float Separation(const btCollisionShape* box, const btTransform& boxPose, const btCollisionShape* other,
                          const btTransform& otherPose);

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };

 private:
  btPersistentManifold* manifold_ = nullptr;
};

// Squared distance from a point to the box |x_i| <= h_i, both in the box's frame.
inline float PointBoxDistance2(const btVector3& p, const btVector3& h) {
  float d = 0;
  for (int i = 0; i < 3; ++i) {
    const float e = std::fabs(p[i]) - h[i];
    if (e > 0) d += e * e;
  }
  return d;
}

// The point of the segment a..b nearest the box |x_i| <= h_i (as a fraction t along it) and its
// squared distance, all in the box's frame; zero when the segment runs through the box
// (box_capsule_contact.cpp).
struct SegmentBoxClosest {
  float t = 0;
  float distance2 = 0;
};
SegmentBoxClosest ClosestOfSegmentAndBox(const btVector3& a, const btVector3& b, const btVector3& h);

// Contacts of a box against a capsule, either way round and as children of compounds, given
// exactly as Bullet's general convex algorithm gives them, without its iterative search where the
// answer is single; where it is not, that algorithm answers (box_capsule_contact.cpp).
class BoxCapsuleAlgorithm : public btConvexConvexAlgorithm {
 public:
  BoxCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                      const btCollisionObjectWrapper* b, const btConvexConvexAlgorithm::CreateFunc& general);
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override;

  // The single closest pair the general algorithm would report: the normal on b pointing towards
  // a, the point on b's surface and the signed gap between the surfaces. False where that answer
  // is the general algorithm's to give.
  static bool Closest(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btVector3& normalOnB,
                      btVector3& pointOnB, float& distance);

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    const btConvexConvexAlgorithm::CreateFunc* general = nullptr;  // whose solver and settings it shares
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };

 private:
  bool ownManifold_;  // no compound shares one with it: it refreshes its own, as the general one does
  bool perturbs_;
};

// The ground's height field, which first asks small blocks of cells for their height bounds and
// walks its cells only when a box can reach a triangle (ground_bounds.cpp).
class GroundField : public btHeightfieldTerrainShape {
 public:
  using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
  // Once the field's scaling is final.
  void BuildBounds();
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;

 private:
  static constexpr int kBlock = 2;  // cells a side
  int blocksX_ = 0, blocksJ_ = 0;
  std::vector<Range> bounds_;
};

class Dispatcher : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* config);
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                      btPersistentManifold* manifold, ebtDispatcherQueryType type) override;

 private:
  OverlapOnlyDepth overlapOnly_;
  btConvexConvexAlgorithm::CreateFunc triggerConvex_{&overlapOnly_};
  TriggerOverlapAlgorithm::CreateFunc triggerClosedForm_;
  BoxCapsuleAlgorithm::CreateFunc boxCapsule_;
};

// Broad-phase filter: bodies never meet themselves, static never meets static, and the layer
// matrix decides the rest.
struct OverlapFilter : btOverlapFilterCallback {
  Impl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct Impl {
  explicit Impl(World& world);
  ~Impl();

  World& world;
  PhysicsSettings settings;
  int collideMask[32];  // collideMask[a] bit b: layers a and b touch

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  OverlapFilter filter;

  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<Proxy>> proxies;  // standalone and follower objects
  // Removed states and objects wait here until the step's events are delivered.
  std::vector<std::unique_ptr<ColliderState>> deadColliders;
  std::vector<std::unique_ptr<BodyState>> deadBodies;
  std::vector<std::unique_ptr<Proxy>> deadProxies;
  bool structureDirty = false;
  bool bodiesDirty = false;
  bool bodyOrderDirty = false;
  std::vector<BodyState*> writeOrder;  // dynamic bodies, parents before children

  // What the steps read of every body, side by side: the dynamic bodies in write order, then the
  // kinematic ones. A resting body then costs the steps this entry and Bullet's activation state.
  // Made again after any look or rebuild that may have changed the bodies.
  struct StepEntry {
    btRigidBody* rigid = nullptr;
    BodyState* body = nullptr;
    bool interpolate = false, kinematic = false, nested = false, triggerFollowers = false;
    bool preMoving = true;  // the velocities kept before the step may be other than zero
  };
  std::vector<StepEntry> stepEntries;
  bool stepEntriesDirty = true;
  void MakeStepEntries();

  std::vector<Pair> triggerPairs, contactPairs, scratchTriggers, scratchContacts, leaving;
  std::vector<ColliderState*> removeScratch;
  std::vector<BodyState*> removeBodyScratch;
  uint64_t nextColliderId = 0;
  float dampingStep = 0;
  std::vector<size_t> entering;
  std::vector<PendingCollision> pendingCollisions;
  Collision scratchCollision;
  int64_t steps = 0;
  bool delivering = false;
  bool syncing = false;
  // Some pair was marked dead (a collider went away): FreeDead has pairs to drop.
  bool deadPairs = false;

  // Pairs kept from the last step while nothing that touches moved. Bullet only updates a
  // manifold when one of its two objects is awake, so when every manifold's objects slept through
  // the step and the set of manifolds and of Bullet objects is the one the pairs were read from,
  // the pairs stand as they are and no event is due.
  uint64_t bulletObjectsVersion = 0;  // counts Bullet objects added to or taken from the world
  uint64_t pairsObjectsVersion = ~0ull;
  std::vector<const btPersistentManifold*> pairManifolds;
  bool manifoldsSleptThroughStep = false;
  bool ManifoldsAsPairsWereRead() const;
  bool ManifoldsAsleep() const;

  // The look for changes skipped when there can be none. Every input of that look announces its
  // changes: component fields through their setters (`componentChanges`), the transforms of the
  // chains (they are watched), destruction, layers and moves through the world's counts and the
  // body.
  // The counts as the last full look left them; the first look is always a full one.
  uint64_t componentChanges = 0, seenComponentChanges = ~0ull;
  uint64_t seenTransformWrites = ~0ull, seenDestroyMarks = ~0ull, seenLayerChanges = ~0ull;
  bool movesPending = false;
  bool NothingToLookAt(float dt) const;
  void LookedAtEverything();
  // Our own writes of poses are no change to look for, as long as nobody else wrote since the
  // last look: call before writing, and pass what it said to the call after.
  bool TransformWritesSeen() const { return world.watchedTransformWrites() == seenTransformWrites; }
  void OwnWritesDone(bool wereSeen) {
    if (wereSeen) seenTransformWrites = world.watchedTransformWrites();
  }

  // ---- registration (from the components) ----
  void AddCollider(Collider& c);
  void RemoveCollider(ColliderState& s);
  void AddBody(Rigidbody& rb);
  void RemoveBody(BodyState& b);

  // ---- keeping Bullet in step with the objects ----
  void Sync();           // structure and poses
  void SyncStructure();  // only what was added, removed or rebuilt
  void RebuildStructure();
  void RebuildBody(BodyState& b);
  // Where a member's or follower's shape sits in its body object's rigid frame (scaled by
  // `bodyScale`), with the shape rebuilt first when its scale changed.
  enum class Placing { Placed, Rebuilt, NotBelow, ShapeFailed };
  Placing PlaceInBody(ColliderState& s, const Object& bodyObject, const Mat4& bodyScale, ScaledPose& pose);
  void Detach(ColliderState& s);
  void Attach(ColliderState& s);
  bool BuildShape(ColliderState& s, const Vec3& scale);
  void PlaceStandalone(ColliderState& s, const Mat4& world);
  void PlaceFollowers(BodyState& b);
  void TakeDrawnPose(BodyState& b);  // the pose after this step, for interpolating
  void AddProxy(Proxy& p);
  void RemoveProxy(Proxy& p);
  void RefreshMaterial(ColliderState& s);
  void ApplyBodyFields(BodyState& b, bool force);
  void MoveBodyTo(BodyState& b, const btTransform& objectPose, bool teleport);
  void RebuildDirtyBodies();
  void RecomputeWriteOrder();
  void RefilterProxy(Proxy& p);
  BodyState* FindOwner(const ColliderState& s) const;
  Vec3 PointVelocityBeforeStep(const ColliderState& s, const btVector3& point) const;
  void FreeDead();

  // ---- stepping ----
  void Step(float dt);
  void PreStep(float dt);
  void PostStep();
  void CollectPairs();
  void DeliverEvents();
  void DeliverTrigger(ColliderState& a, ColliderState& b, bool enter);
  void DeliverCollision(const PendingCollision& pc, bool toA);

  // ---- helpers ----
  bool LayerMasksCollide(int la, int lb) const;
  bool LayersCollide(int a, int b) const { return a < 0 || b < 0 || a > 31 || b > 31 || (collideMask[a] >> b) & 1; }
  void ApplySettings();
  btTransform ObjectPose(const BodyState& b) const;  // rigid pose of the body's object from Bullet
  void SetObjectPose(BodyState& b, const btTransform& bodyWorld);
};

// Matrix of `o` relative to `ancestor` (product of local matrices up to, not including, it).
// False when `ancestor` is not above `o`.
bool RelativeMatrix(const Object& o, const Object* ancestor, Mat4& out);
// Rigid pose of the point `localOrigin` of a (possibly scaled) matrix, and the matrix's scale.
ScaledPose PoseFromMatrix(const Mat4& m, const Vec3& localOrigin);
void FillChain(const Object& o, std::vector<ChainLink>& chain);
// Same objects all the way up? Then, did any of the first `posedLevels` change its local pose?
// Inline with the checks below: they run for every collider and body every step, and nearly
// always find nothing changed.
inline ChainState CheckChain(const Object& o, const std::vector<ChainLink>& chain, size_t posedLevels) {
  const Object* cur = &o;
  ChainState state = ChainState::Same;
  for (size_t i = 0; i < chain.size(); ++i) {
    const ChainLink& link = chain[i];
    if (cur != link.object) return ChainState::Reparented;
    if (i < posedLevels && state == ChainState::Same) {
      const Transform& t = cur->transform();
      if (t.localPosition() != link.position || t.localRotation() != link.rotation || t.localScale() != link.scale)
        state = ChainState::Moved;
    }
    cur = cur->parent();
  }
  return cur == nullptr ? state : ChainState::Reparented;
}

// No transform among the first `levels` links was written since we last looked. Each link that
// kept its count also kept its parent (a new parent counts as a change), so the next link is
// still the object above it and safe to read.
inline bool ChainUntouched(const std::vector<ChainLink>& chain, size_t levels) {
  for (size_t i = 0; i < levels; ++i)
    if (chain[i].object->transform().version() != chain[i].version) return false;
  return true;
}
// After a look that found the first `levels` links where they were: their counts are taken over,
// so the next look is one compare again.
inline void TakeVersions(std::vector<ChainLink>& chain, size_t levels) {
  for (size_t i = 0; i < levels; ++i) chain[i].version = chain[i].object->transform().version();
}

// A hint to the processor that `p` is read soon; loops over many scattered states use it.
inline void Prefetch(const void* p) { __builtin_prefetch(p); }
// Every cache line of an object of `size` bytes at `p`.
inline void PrefetchLines(const void* p, size_t size) {
  const auto* c = static_cast<const char*>(p);
  for (size_t at = 0; at < size + 63; at += 64) __builtin_prefetch(c + std::min(at, size - 1));
}

// Takes the current local poses into the chain (the objects are known to be the same).
void RefreshChainPoses(std::vector<ChainLink>& chain);
// Links below `ancestor` (all of them when it is not in the chain).
size_t LevelsBelow(const std::vector<ChainLink>& chain, const Object* ancestor);
std::array<float, 4> ShapeKey(const ColliderState& s);
// The shape's own fields differ from the ones it was built from. Boxes, most colliders by far, are
// compared here without working out the general key.
inline bool ShapeKeyChanged(const ColliderState& s) {
  if (s.kind == ShapeKind::Box) {
    const Vec3& v = static_cast<const BoxCollider&>(*s.collider).size();
    const std::array<float, 4>& k = s.lastShapeKey;
    return v.x != k[0] || v.y != k[1] || v.z != k[2] || k[3] != 0;
  }
  return ShapeKey(s) != s.lastShapeKey;
}
ShapeKind KindOf(const Collider& c);

// The collider's material settings differ from the ones last applied.
inline bool MaterialChanged(const ColliderState& s) {
  const Collider& c = *s.collider;
  return c.material() != s.lastMaterialName || c.friction() != s.lastFriction || c.bounciness() != s.lastBounciness;
}

// A field of the body that ApplyBodyFields passes on to Bullet differs from the one last applied
// (the damping also depends on the step length it was worked out for).
inline bool BodyFieldsChanged(const BodyState& b, float dt, float dampingStep) {
  const Rigidbody& rb = *b.rb;
  return rb.drag() != b.drag || rb.angularDrag() != b.angularDrag || dt != dampingStep ||
         rb.useGravity() != b.useGravity || rb.constraints() != b.constraints ||
         rb.sleepThreshold() != b.sleepThreshold || rb.maxAngularVelocity() != b.maxAngularVelocity;
}

}  // namespace engine::physics_detail
