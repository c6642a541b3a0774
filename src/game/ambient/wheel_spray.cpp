/*
 * Adds three driving effects to a truck: particles from the tyres, camera shake on impacts and
 * dirt that builds up with distance. WheelSpray ages its particles each late tick, emits new ones
 * from the grounded wheels and rebuilds one mesh per kind to face the main camera. ImpactShake
 * gathers knocks from collisions and sudden stops into one fading value that drives the cameras'
 * view offset. TruckDirt turns the distance driven into a material value. Each checks
 * juice::Enabled() once, in OnStart, so a later change of quality preset doesn't switch a running
 * one on or off.
 */
#include "game/ambient/wheel_spray.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel.h"
#include "game/ambient/juice.h"

VARNOK_COMPONENT(WheelSpray, engine::Behaviour) {}
VARNOK_COMPONENT(ImpactShake, engine::Behaviour) {}
VARNOK_COMPONENT(TruckDirt, engine::Behaviour) {}

using engine::Vec3;

namespace {

// Rows are indexed by Kind and must keep its order. Life and size are middle values that Emit
// varies, drag is the share of speed lost per second, and gravity is added to the vertical speed,
// so negative pulls down.
struct KindLook {
  engine::Color color;
  float life, size, rise, spread, drag, gravity;
};

// Dust hangs and spreads; mud is flung and falls; spray rises high and drops fast.
constexpr KindLook kLooks[WheelSpray::kKinds] = {
    {{0.72f, 0.64f, 0.52f, 0.6f}, 1.6f, 0.65f, 0.9f, 1.2f, 1.6f, -0.3f},
    {{0.27f, 0.2f, 0.13f, 0.9f}, 0.9f, 0.16f, 3.0f, 1.6f, 0.4f, -9.0f},
    {{0.86f, 0.93f, 1.0f, 0.7f}, 0.8f, 0.28f, 4.0f, 1.4f, 0.6f, -9.0f},
};

// An xorshift step giving [0, 1) from the top 24 bits. The state must not be zero, since zero
// would stay zero.
float Rand(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

int WheelSpray::alive(Kind kind) const { return static_cast<int>(particles_[kind].size()); }
int WheelSpray::alive() const { return alive(Dust) + alive(Mud) + alive(Splash); }

void WheelSpray::OnStart() {
  truck_ = object().GetComponent<engine::vehicle::VehicleController>();
  // Switching off here matters: OnLateTick uses `truck_` and the meshes without checking them.
  if (!juice::Enabled() || !truck_) {
    SetEnabled(false);
    return;
  }
  engine::World& world = object().world();
  auto puff = engine::Texture2D::Load("ui/puff.png", false);
  for (int k = 0; k < kKinds; ++k) {
    particles_[k].reserve(kMaxPerKind);
    meshes_[k] = std::make_shared<engine::Mesh>();
    meshes_[k]->name = "spray";
    // The holders have no parent, so the truck's movement doesn't drag along particles whose
    // positions are in world space.
    engine::Object* holder = world.CreateObject("WheelSpray" + std::to_string(k));
    auto* renderer = holder->AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>("Unlit");
    material->renderQueue = 3000;
    material->SetMainColor(kLooks[k].color);
    if (puff) material->SetTexture("_MainTex", puff);
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    renderer->SetSharedMaterial(material);
    renderer->SetMesh(meshes_[k]);
    holders_[k] = holder->id();
  }
  // The volumes that hold water, widened along their length: a ford's firm strip lies between
  // two of them at the same water line.
  for (engine::Object* w : world.FindAllWithTag("Water"))
    if (auto* box = w->GetComponent<engine::BoxCollider>()) {
      const engine::Transform& t = w->transform();
      // Half extents, with 8 added at each end of the x axis: a box 10 long gets a half length of
      // 13.
      water_.push_back({t.position() + t.rotation() * box->center(), t.rotation(),
                        Vec3(box->size().x * 0.5f + 8, box->size().y * 0.5f, box->size().z * 0.5f)});
    }
}

bool WheelSpray::InWater(const Vec3& at) const {
  for (const WaterBox& w : water_) {
    // Turning the point into the box's own axes lets a rotated box be tested by plain comparison.
    // With a half height of 1, heights from -2.5 to 1.05 count as water.
    const Vec3 local = glm::inverse(w.rotation) * (at - w.centre);
    // Below the water line and not far under it (a deep pool drowns the truck anyway).
    if (std::fabs(local.x) < w.half.x && std::fabs(local.z) < w.half.z && local.y < w.half.y + 0.05f &&
        local.y > -w.half.y - 1.5f)
      return true;
  }
  return false;
}

// At the cap new particles are dropped and the old ones live on. The capacity reserved in OnStart
// covers that cap, so the list needn't grow while driving.
void WheelSpray::Emit(Kind kind, const Vec3& at, const Vec3& wheelVelocity, float count) {
  const KindLook& look = kLooks[kind];
  auto& list = particles_[kind];
  for (int i = 0; i < static_cast<int>(count) && static_cast<int>(list.size()) < kMaxPerKind; ++i) {
    Particle p;
    // The start point is scattered by up to 0.2 to each side and lifted by 0.02. The throw that
    // follows takes between 0.25 and 0.45 of the given velocity.
    p.p = at + Vec3(Rand(seed_) - 0.5f, 0.05f, Rand(seed_) - 0.5f) * 0.4f;
    // Thrown back against the wheel's travel, up and out.
    p.v = -wheelVelocity * (0.25f + 0.2f * Rand(seed_)) +
          Vec3((Rand(seed_) - 0.5f) * look.spread, look.rise * (0.5f + Rand(seed_)), (Rand(seed_) - 0.5f) * look.spread);
    // The factor runs from 0.7 to 1.3, so dust lives between 1.12 and 2.08 s and a burst doesn't
    // vanish all at once.
    p.life = look.life * (0.7f + 0.6f * Rand(seed_));
    p.size = look.size * (0.7f + 0.6f * Rand(seed_));
    list.push_back(p);
  }
}

void WheelSpray::OnLateTick() {
  const float dt = engine::Time::deltaTime;
  if (dt <= 0) return;
  // Older particles move and fade.
  for (int k = 0; k < kKinds; ++k) {
    auto& list = particles_[k];
    const KindLook& look = kLooks[k];
    for (Particle& p : list) {
      p.age += dt;
      // The clamp at zero keeps a long frame from turning a particle round: a drag of 1.6 over 0.7
      // s would otherwise give a negative factor.
      p.v *= std::max(0.0f, 1 - look.drag * dt);
      p.v.y += look.gravity * dt;
      p.p += p.v * dt;
    }
    // Rebuild relies on this: with age below life, the fade never makes a size negative.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Particle& p) { return p.age >= p.life; }),
               list.end());
  }
  // New ones where tyres roll on the ground.
  int w = 0;
  for (engine::vehicle::Wheel* wheel : truck_->wheels()) {
    if (!wheel || w >= 8) break;
    // Each wheel owns a run of kKinds slots. `w` moves on before the grounded test, so a wheel in
    // the air doesn't shift the slots of those after it.
    float* owed = &owed_[w * kKinds];
    ++w;
    if (!wheel->grounded) continue;
    const Vec3 v = wheel->contactVelocity;
    const float speed = glm::length(Vec3(v.x, 0, v.z));
    const float spin = std::fabs(wheel->forwardSlip);
    // Water wins over wheel spin, and spin over plain rolling.
    Kind kind = InWater(wheel->contactPoint) ? Splash : spin > 2.5f ? Mud : Dust;
    // A standing or creeping truck throws nothing.
    const float rate = kind == Splash ? std::max(0.0f, speed - 0.8f) * 14 : kind == Mud ? spin * 6 : std::max(0.0f, speed - 1.5f) * 2.2f;
    // Fractions carry over between frames. Dust at 10 m/s owes 18.7 a second, about 0.31 per frame
    // at 60 frames a second, so one appears every third or fourth frame.
    owed[kind] += rate * dt;
    if (owed[kind] >= 1) {
      const float n = std::floor(owed[kind]);
      owed[kind] -= n;
      // Mud is thrown along the wheel's forward axis by its slip, because a spinning wheel may
      // hardly be travelling.
      Emit(kind, wheel->contactPoint, kind == Mud ? wheel->transform().forward() * spin : v, n);
    }
  }
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Transform& ct = cam->transform();
  const Vec3 right = ct.rotation() * Vec3(1, 0, 0), up = ct.rotation() * Vec3(0, 1, 0);
  for (int k = 0; k < kKinds; ++k) Rebuild(static_cast<Kind>(k), right, up);
}

void WheelSpray::Rebuild(Kind kind, const Vec3& right, const Vec3& up) {
  engine::Mesh& m = *meshes_[kind];
  const auto& list = particles_[kind];
  const size_t n = list.size();
  // Four corners and six indices per particle. An empty list empties the mesh, so the last
  // particles don't stay on screen.
  m.vertices.resize(n * 4);
  m.normals.assign(n * 4, Vec3(0, 1, 0));
  m.uv.resize(n * 4);
  m.indices.resize(n * 6);
  for (size_t i = 0; i < n; ++i) {
    const Particle& p = list[i];
    // The share of life used up. The size starts at 0.6 of `p.size`, and the shrinking begins
    // after two thirds of the life; at 0.9 it is 1.32 * 0.3, about 0.4. It is half the square's
    // side.
    const float u = p.age / p.life;
    // Grows as it spreads, shrinks away at the end rather than popping out.
    const float s = p.size * (0.6f + 0.8f * u) * std::min(1.0f, (1 - u) * 3);
    const Vec3 a = right * s, b = up * s;
    m.vertices[i * 4 + 0] = p.p - a - b;
    m.vertices[i * 4 + 1] = p.p - a + b;
    m.vertices[i * 4 + 2] = p.p + a + b;
    m.vertices[i * 4 + 3] = p.p + a - b;
    m.uv[i * 4 + 0] = {0, 0};
    m.uv[i * 4 + 1] = {0, 1};
    m.uv[i * 4 + 2] = {1, 1};
    m.uv[i * 4 + 3] = {1, 0};
    const uint32_t base = static_cast<uint32_t>(i * 4);
    // Anticlockwise as the camera sees it: the back faces are culled.
    const uint32_t idx[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
    std::copy(idx, idx + 6, m.indices.begin() + static_cast<std::ptrdiff_t>(i * 6));
  }
  // The particles have moved, so the bounds must be worked out again from the new corners.
  m.RecalculateBounds();
  m.MarkChanged();
}

// Removes the parentless holders along with the truck's component. They are kept as ids, so one
// that is already gone is simply not found; a zero id means none was made.
void WheelSpray::OnDestroy() {
  for (uint64_t id : holders_)
    if (engine::Object* h = id ? object().world().FindById(id) : nullptr) object().world().Destroy(h);
}

// ---- shake --------------------------------------------------------------------------------------

void ImpactShake::OnStart() { on_ = juice::Enabled(); }

void ImpactShake::Knock(float metresPerSecond) {
  if (settle_ > 0) return;
  // Ordinary bumps of a rough track pass unnoticed; a drop off a ledge or a hit does not.
  const float k = (metresPerSecond - 3.0f) / 9.0f;
  if (k > 0) trauma_ = std::min(1.0f, trauma_ + k);
}

void ImpactShake::OnCollisionEnter(const engine::Collision& collision) {
  if (on_) Knock(glm::length(collision.relativeVelocity));
}

void ImpactShake::OnLateTick() {
  if (!on_) return;
  const float dt = engine::Time::deltaTime;
  settle_ -= dt;
  if (auto* body = object().GetComponent<engine::Rigidbody>()) {
    // A fall at 6 m/s stopped within one tick gives a knock of 6. `haveVy_` skips the first tick,
    // which has no earlier speed to compare with.
    const float vy = body->velocity().y;
    // Falling, then stopped at once: a landing.
    if (haveVy_ && lastVy_ < 0 && vy - lastVy_ > 0) Knock(vy - lastVy_);
    lastVy_ = vy;
    haveVy_ = true;
  }
  // Full trauma fades in about 0.7 s.
  trauma_ = std::max(0.0f, trauma_ - 1.4f * dt);
  phase_ += dt;
  // Squaring makes small knocks much weaker: half the trauma gives a quarter of the strength.
  const float amount = trauma_ * trauma_ * 0.35f;
  if (amount <= 0) {
    // Puts the cameras back once when the shake ends, then leaves their offset alone.
    if (shaken_) Apply(Vec3(0, 0, 0));
    return;
  }
  // Two sines of unrelated speeds per axis hide the repetition. Each axis stays within 1.5 times
  // `amount`, at most 0.525.
  Apply(Vec3(std::sin(phase_ * 47.0f) + 0.5f * std::sin(phase_ * 91.0f),
             std::sin(phase_ * 53.0f + 1.3f) + 0.5f * std::sin(phase_ * 79.0f), 0) *
        amount);
}

// Without this, switching off in the middle of a shake would leave the cameras displaced.
void ImpactShake::OnDisable() {
  if (shaken_) Apply(Vec3(0, 0, 0));
}

// Sets the offset rather than adding to it, so shakes can't pile up into a lasting shift.
void ImpactShake::Apply(const Vec3& offset) {
  for (engine::Camera* cam : engine::Camera::allCameras()) cam->viewOffset = offset;
  shaken_ = offset != Vec3(0, 0, 0);
}

// ---- dirt ---------------------------------------------------------------------------------------

void TruckDirt::OnStart() { on_ = juice::Enabled(); }

void TruckDirt::OnTick() {
  if (!on_) return;
  auto* body = object().GetComponent<engine::Rigidbody>();
  if (!body) return;
  const Vec3 v = body->velocity();
  // Only level movement counts, so falling or bouncing adds no dirt.
  metres_ += glm::length(Vec3(v.x, 0, v.z)) * engine::Time::deltaTime;
  // Grows in a straight line: half of kFullAfterMetres gives half of kMost, and it stays at kMost
  // from there on.
  dirt_ = std::min(kMost, kMost * metres_ / kFullAfterMetres);
  // Materials are touched only when the look has changed enough to see.
  if (dirt_ - applied_ >= 0.01f) Apply();
}

void TruckDirt::Apply() {
  applied_ = dirt_;
  for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(false)) {
    const auto shared = r->sharedMaterial();
    // Lamps keep their glow and the glass its shine.
    if (!shared || shared->GetColor("_EmissionColor", engine::Color{0, 0, 0, 0}).r > 0 ||
        shared->GetFloat("_Glossiness", 0) > 0.8f)
      continue;
    // The value goes to the renderer's own material instance, so other objects using the shared
    // material stay as they are.
    r->instanceMaterial().SetFloat("_Dirt", dirt_);
  }
}
