// What the physics world costs on top of Bullet when nothing moves: 200 crates lying still on the
// ground, in rows, each asleep once it has settled. One fixed step of our physics world (keeping
// Bullet in step with the objects, the Bullet step, writing poses back, trigger and collision
// events) against a Bullet world built directly with the same bodies and settings, stepped
// alternately. The ratio is what matters: the machines these run on are shared and noisy.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"

#include "headless_world.h"
#include "raw_bullet.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kCrates = 200;
constexpr int kPerRow = 20;
const Vec3 kCrateSize(0.5f, 0.4f, 0.8f);

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Yard {
  std::unique_ptr<World> world;
  std::vector<Rigidbody*> crates;
};

std::unique_ptr<Yard> BuildYard() {
  auto y = std::make_unique<Yard>();
  y->world = HeadlessBenchWorld();
  World& w = *y->world;
  Object* ground = w.CreateObject("Ground");
  ground->transform().SetLocalPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
  for (int i = 0; i < kCrates; ++i) {
    Object* c = w.CreateObject("Crate");
    const float x = -19 + 2.0f * static_cast<float>(i % kPerRow), z = -10 + 2.0f * static_cast<float>(i / kPerRow);
    c->transform().SetLocalPosition(Vec3(x, kCrateSize.y * 0.5f + 0.01f, z));
    c->AddComponent<BoxCollider>()->SetSize(kCrateSize);
    auto* rb = c->AddComponent<Rigidbody>();
    rb->SetMass(20);
    y->crates.push_back(rb);
  }
  w.RunSeconds(4);  // settled and asleep
  return y;
}

// The same bodies straight on Bullet, as a program without our engine would build them.
struct RawYard : RawBulletWorld {
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit RawYard(const Yard& y) {
    const PhysicsSettings& s = y.world->GetSystem<PhysicsWorld>()->settings();
    world.setGravity(Bt(s.gravity));
    world.getSolverInfo().m_numIterations = s.solverIterations;
    world.setForceUpdateAllAabbs(false);
    auto add = [&](float mass, btCollisionShape* shape, const btTransform& pose, float drag, float angularDrag) {
      btVector3 inertia(0, 0, 0);
      if (mass > 0) shape->calculateLocalInertia(mass, inertia);
      auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
      b->setWorldTransform(pose);
      const float dt = 0.02f;
      auto damp = [dt](float d) { return d <= 0 ? 0.0f : 1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt); };
      b->setDamping(damp(drag), damp(angularDrag));
      const float v = std::sqrt(2 * s.sleepThreshold);
      b->setSleepingThresholds(v, v);
      world.addRigidBody(b.get());
      bodies.push_back(std::move(b));
      return bodies.back().get();
    };
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(30, 0.5f, 30)));
    // Static geometry asleep, as the engine keeps it: Bullet then skips pairs of it with sleeping
    // bodies, and both worlds do the same collision work.
    add(0, shapes.back().get(), btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), 0, 0)
        ->forceActivationState(ISLAND_SLEEPING);
    shapes.push_back(std::make_unique<btBoxShape>(Bt(kCrateSize * 0.5f)));
    btCollisionShape* box = shapes.back().get();
    for (const Rigidbody* c : y.crates) {
      btRigidBody* b =
          add(c->mass(), box, btTransform(Bt(c->rotation()), Bt(c->worldCenterOfMass())), c->drag(), c->angularDrag());
      if (c->IsSleeping()) b->setActivationState(ISLAND_SLEEPING);
    }
    // Let Bullet find the resting contacts and put the pile to sleep, as ours has done.
    for (int i = 0; i < 200; ++i) world.stepSimulation(0.02f, 0, 0.02f);
  }
  void Step() { world.stepSimulation(0.02f, 0, 0.02f); }
  int Awake() const {
    int n = 0;
    for (const auto& b : bodies) n += b->getInvMass() > 0 && b->isActive() ? 1 : 0;
    return n;
  }
};

void BM_RestingCrates(benchmark::State& state) {
  auto yard = BuildYard();
  RawYard raw(*yard);
  PhysicsWorld& physics = *yard->world->GetSystem<PhysicsWorld>();
  double ours = 0, theirs = 0;
  int64_t steps = 0;
  std::vector<double> ourSteps, theirSteps;
  ourSteps.reserve(static_cast<size_t>(state.max_iterations));
  theirSteps.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Time::inFixedStep = true;
    physics.FixedStep();
    Time::inFixedStep = false;
    const auto t1 = Clock::now();
    raw.Step();
    const auto t2 = Clock::now();
    ours += Seconds(t1 - t0);
    theirs += Seconds(t2 - t1);
    ourSteps.push_back(Seconds(t1 - t0));
    theirSteps.push_back(Seconds(t2 - t1));
    ++steps;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  int awake = 0;
  for (const Rigidbody* c : yard->crates) awake += c->IsSleeping() ? 0 : 1;
  state.counters["engine_us"] = ours / static_cast<double>(steps) * 1e6;
  state.counters["raw_us"] = theirs / static_cast<double>(steps) * 1e6;
  state.counters["engine_over_raw"] = ours / theirs;
  // The totals take in every step the machine was busy elsewhere; the middle step does not.
  state.counters["engine_over_raw_median"] = Median(ourSteps) / Median(theirSteps);
  state.counters["crates_awake"] = awake;
  state.counters["raw_crates_awake"] = raw.Awake();
}
BENCHMARK(BM_RestingCrates)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
