// What the physics module costs on top of Bullet, on the scene the game lives in: the truck with
// 10 and with 40 cargo crates on its bed, on a 257 x 257 height field. Every figure is a ratio
// measured inside one run, because the machines these run on are shared and noisy:
//   - one fixed step of the engine (the behaviours' physics-step hooks, which run the truck's
//     raycast wheels, and the physics world: keeping Bullet in step with the objects, the Bullet
//     step, writing poses back, trigger and collision events) against a Bullet world built
//     directly with the same bodies and solver settings and Bullet's own raycast vehicle on the
//     truck's wheel points, stepped alternately from the same state;
//   - the whole game headless on the virtual clock (every component running: the truck's engine,
//     wheels and sounds, the counting volume) in game seconds per wall second, against the raw
//     world's own rate.
// The raw world needs wheels too: a truck resting on its wheel spheres keeps a quieter load than
// one rocking on springs, and the comparison would flatter the raw side. Its bodies start in the
// same sleeping state as the game's and follow the same sleeping rule: a world whose load is awake
// against one whose load sleeps measures sleeping, not the engine's overhead.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/wheel.h"

#include "headless_world.h"
#include "raw_bullet.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kGrid = 257;
constexpr float kFieldSize = 256;  // one metre between samples
constexpr float kFieldHeight = 12;

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

// Rolling hills, with a level yard in the middle where the truck stands (an idle truck on a slope
// would roll, and the two worlds would drift apart).
std::vector<float> Hills() {
  std::vector<float> h(kGrid * kGrid);
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) {
      const float fx = static_cast<float>(x) - 128, fz = static_cast<float>(z) - 128;
      const float flat = std::clamp((std::sqrt(fx * fx + fz * fz) - 20.0f) / 40.0f, 0.0f, 1.0f);
      h[static_cast<size_t>(z * kGrid + x)] =
          0.5f + 0.25f * flat * (std::sin(fx / 9.0f) * std::cos(fz / 13.0f) + 0.3f * std::sin((fx + fz) / 4.0f));
    }
  return h;
}

struct GameScene {
  std::unique_ptr<World> world;
  Rigidbody* truck = nullptr;
  std::vector<Rigidbody*> crates;
  HeightFieldCollider* ground = nullptr;
  int inVolume = 0;
};

// Counts what the bed volume holds, as the game's cargo counter does.
struct CrateCounter : Behaviour {
  int* count = nullptr;
  void OnTriggerEnter(Collider& c) override {
    if (count && c.object().CompareTag("PlayerPrefToDisable")) ++*count;
  }
  void OnTriggerLeave(Collider& c) override {
    if (count && c.object().CompareTag("PlayerPrefToDisable")) --*count;
  }
};
VARNOK_COMPONENT(CrateCounter, engine::Behaviour) {}

std::unique_ptr<GameScene> BuildGame(int crates) {
  auto s = std::make_unique<GameScene>();
  s->world = HeadlessBenchWorld();
  World& w = *s->world;

  Object* land = w.CreateObject("Terrain");
  land->SetLayer(Layers::NameToLayer("Terrain"));
  land->transform().SetLocalPosition(Vec3(-kFieldSize / 2, 0, -kFieldSize / 2));
  s->ground = land->AddComponent<TerrainCollider>();
  s->ground->SetColumns(kGrid);
  s->ground->SetRows(kGrid);
  s->ground->SetSize(Vec3(kFieldSize, kFieldHeight, kFieldSize));
  s->ground->heights = Hills();
  const float groundY = s->ground->SampleHeight(kFieldSize / 2, kFieldSize / 2);

  Object* truck = w.InstantiatePrefab("Truck1");
  if (!truck) return nullptr;
  truck->transform().SetLocalPosition(Vec3(0, groundY + 0.6f, 0));
  s->truck = truck->GetComponent<Rigidbody>();
  if (Transform* bed = truck->transform().Find("BedTrigger"))
    bed->object().AddComponent<CrateCounter>()->count = &s->inVolume;

  // Crates stacked on the bed three across, four along, as many layers as it takes.
  for (int i = 0; i < crates; ++i) {
    Object* c = w.InstantiatePrefab("CargoCrate");
    if (!c) return nullptr;
    const int layer = i / 12, across = i % 3, along = (i % 12) / 3;
    c->transform().SetLocalPosition(Vec3(-0.56f + 0.56f * static_cast<float>(across),
                                         groundY + 0.6f + 1.25f + 0.42f * static_cast<float>(layer),
                                         -0.86f - 0.9f + 0.6f * static_cast<float>(along)));
    s->crates.push_back(c->GetComponent<Rigidbody>());
  }
  w.RunSeconds(3);  // the load settles and the engine idles
  return s;
}

// The same bodies, built straight on Bullet the way a program without our engine would.
struct RawWorld : RawBulletWorld {
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<float> heights;
  btRigidBody* truck = nullptr;
  std::vector<btRigidBody*> crates;
  btCollisionObject* bedVolume = nullptr;
  btTransform bedOffset;

  // Wheel rays that pass through the truck itself and through volumes, as ours do.
  struct WheelRays : btVehicleRaycaster {
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* self = nullptr;
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
      struct Callback : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
            : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
          auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
          return o != self && o->hasContactResponse();
        }
      } cb(from, to, self);
      world->rayTest(from, to, cb);
      if (!cb.hasHit()) return nullptr;
      result.m_hitPointInWorld = cb.m_hitPointWorld;
      result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
      result.m_distFraction = cb.m_closestHitFraction;
      return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
  } rays;
  std::unique_ptr<btRaycastVehicle> vehicle;

  ~RawWorld() {
    if (vehicle) world.removeAction(vehicle.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  template <class T, class... A> T* Shape(A&&... a) {
    auto* s = new T(std::forward<A>(a)...);
    shapes.emplace_back(s);
    return s;
  }

  btRigidBody* Body(float mass, btCollisionShape* shape, const btTransform& pose, const Rigidbody* like) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    auto* b = new btRigidBody(info);
    b->setWorldTransform(pose);
    if (like) {
      // Same damping per step and the same sleeping rule as the engine gives the body.
      const float dt = 0.02f;
      auto damp = [dt](float d) { return d <= 0 ? 0.0f : 1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt); };
      b->setDamping(damp(like->drag()), damp(like->angularDrag()));
      const float v = std::sqrt(2 * 0.005f);
      b->setSleepingThresholds(v, v);
      b->setLinearVelocity(Bt(like->velocity()));
      b->setAngularVelocity(Bt(like->angularVelocity()));
      b->forceActivationState(like->IsSleeping() ? ISLAND_SLEEPING : ACTIVE_TAG);
      b->setDeactivationTime(0);
    }
    objects.emplace_back(b);
    world.addRigidBody(b);
    return b;
  }

  explicit RawWorld(const GameScene& g) {
    const PhysicsSettings& s = g.world->GetSystem<PhysicsWorld>()->settings();
    world.setGravity(Bt(s.gravity));
    world.getSolverInfo().m_numIterations = s.solverIterations;
    // Bullet multiplies the two frictions of a contact; the square root keeps it near the average
    // the engine uses.
    auto friction = [](const Collider* c) { return std::sqrt(c->sharedMaterial().friction); };

    // Ground.
    const HeightFieldCollider& f = *g.ground;
    heights = f.heights;
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    auto* field = Shape<btHeightfieldTerrainShape>(kGrid, kGrid, heights.data(), *lo, *hi, 1, false);
    field->setLocalScaling(btVector3(kFieldSize / (kGrid - 1), kFieldHeight, kFieldSize / (kGrid - 1)));
    btTransform fieldPose = btTransform::getIdentity();
    fieldPose.setOrigin(btVector3(0, (*lo + *hi) * 0.5f * kFieldHeight, 0));
    Body(0, field, fieldPose, nullptr)->setFriction(friction(&f));

    // Truck: its colliders as one compound around the centre of mass.
    const Rigidbody& t = *g.truck;
    const Vec3 com = t.worldCenterOfMass();
    const Quat rot = t.rotation();
    btTransform bodyPose(Bt(rot), Bt(com));
    auto* compound = Shape<btCompoundShape>();
    float frictionSum = 0;
    int parts = 0;
    // The layer rules keep the load off the wheel spheres poking up through the bed; plain
    // Bullet cannot filter parts of one compound, and a standing truck's spheres touch nothing
    // else, so parts the cargo may not meet are left out here.
    const int cargoLayer = g.crates.empty() ? -1 : g.crates.front()->object().layer();
    for (Collider* c : t.object().GetComponentsInChildren<Collider>()) {
      if (c->attachedRigidbody() != &t) continue;
      if (cargoLayer >= 0 && Physics::GetIgnoreLayerCollision(c->object().layer(), cargoLayer)) continue;
      const Transform& ct = c->object().transform();
      btTransform world(Bt(ct.rotation()), Bt(ct.TransformPoint(c->center())));
      if (c->isTrigger()) {
        auto* box = dynamic_cast<BoxCollider*>(c);
        if (!box) continue;
        auto* volume = new btCollisionObject();
        volume->setCollisionShape(Shape<btBoxShape>(Bt(box->size() * ct.lossyScale() * 0.5f)));
        volume->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        volume->setWorldTransform(world);
        bedOffset = bodyPose.inverse() * world;
        objects.emplace_back(volume);
        this->world.addCollisionObject(volume);
        bedVolume = volume;
        continue;
      }
      btCollisionShape* shape = nullptr;
      if (auto* box = dynamic_cast<BoxCollider*>(c))
        shape = Shape<btBoxShape>(Bt(box->size() * ct.lossyScale() * 0.5f));
      else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) shape = Shape<btSphereShape>(sphere->radius());
      if (!shape) continue;
      compound->addChildShape(bodyPose.inverse() * world, shape);
      frictionSum += c->sharedMaterial().friction;
      ++parts;
    }
    truck = Body(t.mass(), compound, bodyPose, &t);
    truck->setFriction(std::sqrt(parts ? frictionSum / parts : 0.6f));

    // Bullet's raycast vehicle on the same wheel points, springs tuned like ours.
    rays.world = &world;
    rays.self = truck;
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, truck, &rays);
    vehicle->setCoordinateSystem(0, 1, 2);
    for (const auto* w : t.object().GetComponentsInChildren<vehicle::Wheel>()) {
      const float omega = 2 * math::kPi * w->springFrequency;
      const float corners = 4;
      tuning.m_suspensionStiffness = omega * omega / corners;
      tuning.m_suspensionDamping = w->dampingRatio * omega * 2 / corners;
      tuning.m_suspensionCompression = tuning.m_suspensionDamping;
      tuning.m_maxSuspensionTravelCm = w->suspensionLength * 100;
      tuning.m_maxSuspensionForce = 1e6f;
      tuning.m_frictionSlip = 2 * w->grip;
      const btVector3 at = bodyPose.inverse() * Bt(w->transform().position());
      btWheelInfo& info = vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), w->suspensionLength,
                                            w->radius, tuning, w->steerable);
      info.m_wheelsDampingRelaxation = tuning.m_suspensionDamping;
      info.m_wheelsDampingCompression = tuning.m_suspensionCompression;
    }
    for (int i = 0; i < vehicle->getNumWheels(); ++i) vehicle->setBrake(200, i);
    world.addAction(vehicle.get());

    // Crates: single boxes, centred where their mass is.
    for (const Rigidbody* c : g.crates) {
      auto* box = c->object().GetComponent<BoxCollider>();
      const btTransform pose(Bt(c->rotation()), Bt(c->worldCenterOfMass()));
      btRigidBody* b = Body(c->mass(), Shape<btBoxShape>(Bt(box->size() * 0.5f)), pose, c);
      b->setFriction(friction(box));
      crates.push_back(b);
    }
  }

  // Puts each raw body in the sleeping state its game body is in. The raw truck on Bullet's
  // springs never settles as quietly as the game's, and left to itself would keep its load awake.
  void FollowSleep(const GameScene& g) {
    auto follow = [](btRigidBody* raw, const Rigidbody* game) {
      const bool sleeping = game->IsSleeping();
      if (sleeping == !raw->isActive()) return;
      if (sleeping) {
        raw->forceActivationState(ISLAND_SLEEPING);
        raw->setLinearVelocity(btVector3(0, 0, 0));
        raw->setAngularVelocity(btVector3(0, 0, 0));
      } else {
        raw->activate(true);
      }
    };
    follow(truck, g.truck);
    for (size_t i = 0; i < crates.size() && i < g.crates.size(); ++i) follow(crates[i], g.crates[i]);
  }

  void Step() {
    world.stepSimulation(0.02f, 0, 0.02f);
    bedVolume->setWorldTransform(truck->getWorldTransform() * bedOffset);
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Alternating steps from one shared starting state, so that both see the same pile.
void BM_PhysicsStep(benchmark::State& state) {
  const int crates = static_cast<int>(state.range(0));
  auto game = BuildGame(crates);
  if (!game) {
    state.SkipWithError("the truck or crate prefab did not load");
    return;
  }
  RawWorld raw(*game);
  PhysicsWorld& physics = *game->world->GetSystem<PhysicsWorld>();
  // What the world runs in one fixed step: the behaviours' physics-step hooks, then physics.
  std::vector<Behaviour*> hooks;
  for (Behaviour* b : game->world->FindObjectsOfType<Behaviour>())
    if (b->isActiveAndEnabled() && !(b->unusedHooks() & Behaviour::kPhysicsStep)) hooks.push_back(b);
  double engineSeconds = 0, rawSeconds = 0, hookSeconds = 0;
  // How restless the load is in each world: cargo that shuffles about on the bed touches more
  // neighbours and keeps the solver busy, which is where a difference in Bullet's own time shows.
  double engineSpin = 0, rawSpin = 0, engineAwake = 0, rawAwake = 0, truckAwake = 0, rawTruckAwake = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Time::inFixedStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    for (Behaviour* b : hooks) b->OnPhysicsStep();
    const auto th = Clock::now();
    hookSeconds += Seconds(th - t0);
    physics.FixedStep();
    Time::inFixedStep = false;
    const auto t1 = Clock::now();
    raw.FollowSleep(*game);
    const auto t1r = Clock::now();
    raw.Step();
    const auto t2 = Clock::now();
    engineSeconds += Seconds(t1 - t0);
    rawSeconds += Seconds(t2 - t1r);
    ++steps;
    state.SetIterationTime(Seconds(t1 - t0));
    for (const Rigidbody* c : game->crates) {
      engineSpin += glm::length(c->angularVelocity());
      engineAwake += c->IsSleeping() ? 0 : 1;
    }
    for (const btRigidBody* c : raw.crates) {
      rawSpin += c->getAngularVelocity().length();
      rawAwake += c->isActive() ? 1 : 0;
    }
    truckAwake += game->truck->IsSleeping() ? 0 : 1;
    rawTruckAwake += raw.truck->isActive() ? 1 : 0;
  }
  const double samples = static_cast<double>(steps) * static_cast<double>(std::max<size_t>(1, game->crates.size()));
  state.counters["crate_spin"] = engineSpin / samples;
  state.counters["raw_crate_spin"] = rawSpin / samples;
  state.counters["crates_awake"] = engineAwake / static_cast<double>(steps);
  state.counters["raw_crates_awake"] = rawAwake / static_cast<double>(steps);
  // Fractions of the steps the truck was awake: far apart, the ratio below is not like for like.
  state.counters["truck_awake"] = truckAwake / static_cast<double>(steps);
  state.counters["raw_truck_awake"] = rawTruckAwake / static_cast<double>(steps);
  state.counters["engine_us"] = engineSeconds / static_cast<double>(steps) * 1e6;
  state.counters["hooks_us"] = hookSeconds / static_cast<double>(steps) * 1e6;
  state.counters["raw_us"] = rawSeconds / static_cast<double>(steps) * 1e6;
  state.counters["engine_over_raw"] = engineSeconds / rawSeconds;
  state.counters["crates_in_volume"] = game->inVolume;
  state.counters["hooks"] = static_cast<double>(hooks.size());
}
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(40)->Iterations(1500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Whole game frames on the virtual clock against the raw world alone, game seconds per wall second.
void BM_HeadlessGameSpeed(benchmark::State& state) {
  const int crates = static_cast<int>(state.range(0));
  constexpr double kGameSeconds = 20;
  double engineRate = 0, rawRate = 0;
  for (auto _ : state) {
    auto game = BuildGame(crates);
    if (!game) {
      state.SkipWithError("the truck or crate prefab did not load");
      return;
    }
    RawWorld raw(*game);
    const auto t0 = Clock::now();
    game->world->RunSeconds(kGameSeconds);
    const auto t1 = Clock::now();
    for (int i = 0; i < static_cast<int>(kGameSeconds / 0.02); ++i) raw.Step();
    const auto t2 = Clock::now();
    engineRate = kGameSeconds / Seconds(t1 - t0);
    rawRate = kGameSeconds / Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["game_s_per_wall_s"] = engineRate;
  state.counters["raw_s_per_wall_s"] = rawRate;
  state.counters["game_over_raw"] = engineRate / rawRate;
}
BENCHMARK(BM_HeadlessGameSpeed)->Arg(10)->Arg(40)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
