#include "game/core/truck_recovery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/core/cargo_counter.h"
#include "game/session/game_system.h"
#include "game/monetization/analytics_events.h"
#include "game/vehicle/route_driver.h"

VARNOK_COMPONENT(TruckRecovery, engine::Behaviour) {
  t.Field("Offer", &TruckRecovery::Offer).Handler("ResetTruck", &TruckRecovery::ResetTruck);
}

namespace {

using engine::Quat;
using engine::Vec3;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }

// Driving: a finished, failed or drowned attempt has its own screens.
bool AttemptRunning() {
  return GameSystem::FinishCrossedGS != 1 && GameSystem::LevelFinishedGS != 1 && !GameSystem::IsGameOver &&
         !GameSystem::CarUnderWater && !GameSystem::CarStranded;
}

// How far in from the volume's sides a carried piece's centre is put: a piece that hung over the
// side wall of a truck lying on its side would fall off the truck stood back up.
constexpr float kPieceInset = 0.4f;
// Air left between pieces stacked back on the bed.
constexpr float kPieceGap = 0.02f;

// A point in a volume's own frame, from its centre, in metres along its axes.
Vec3 InVolume(const engine::BoxCollider& box, const Vec3& point) {
  return (box.transform().InverseTransformPoint(point) - box.center()) * box.transform().lossyScale();
}

Vec3 HalfSize(const engine::BoxCollider& box) { return box.size() * box.transform().lossyScale() * 0.5f; }

struct OnBoard {
  engine::Rigidbody* body;
  const engine::BoxCollider* volume;
};

// A piece's solid shape in a volume's frame, in metres from the volume's centre along its axes:
// a box (half sizes along `axes`) or a capsule (the segment from `centre` - `axes[0]` * `length`
// to `centre` + ..., of `radius`). A sphere is a capsule of no length.
struct ShapeIn {
  enum { Box, Capsule, Other } kind = Other;
  Vec3 centre{0};
  glm::mat3 axes{1};  // columns, unit length
  Vec3 half{0};
  float length = 0, radius = 0;
};

ShapeIn InVolumeFrame(const engine::BoxCollider& volume, const engine::Collider& c) {
  ShapeIn s;
  const engine::Transform& t = c.transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  s.centre = InVolume(volume, t.TransformPoint(c.center()));
  s.axes = glm::mat3_cast(glm::inverse(volume.transform().rotation()) * t.rotation());
  if (auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    s.kind = ShapeIn::Box;
    s.half = glm::abs(box->size()) * scale * 0.5f;
  } else if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    // Sized as the physics sizes it: the radius by the larger of the two scales across the axis.
    const int axis = std::clamp(static_cast<int>(capsule->direction()), 0, 2);
    s.kind = ShapeIn::Capsule;
    s.radius = std::fabs(capsule->radius()) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    s.length = std::max(0.0f, std::fabs(capsule->height()) * scale[axis] * 0.5f - s.radius);
    std::swap(s.axes[0], s.axes[axis]);
  } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
    s.kind = ShapeIn::Capsule;
    s.radius = std::fabs(sphere->radius()) * std::max({scale.x, scale.y, scale.z});
  }
  return s;
}

// Half the room a piece takes along a volume's axes, turned as it lies (so never less than it
// takes), from its solid shapes.
Vec3 HalfRoomIn(const engine::BoxCollider& volume, const engine::Rigidbody& piece) {
  const Vec3 at = InVolume(volume, piece.transform().position());
  Vec3 half(0);
  for (const engine::Collider* c : piece.object().GetComponentsInChildren<engine::Collider>()) {
    if (c->isTrigger()) continue;
    const ShapeIn s = InVolumeFrame(volume, *c);
    Vec3 reach(0);
    if (s.kind == ShapeIn::Box) {
      for (int k = 0; k < 3; ++k) reach += glm::abs(s.axes[k]) * s.half[k];
    } else if (s.kind == ShapeIn::Capsule) {
      reach = glm::abs(s.axes[0]) * s.length + Vec3(s.radius);
    }
    half = glm::max(half, reach + glm::abs(s.centre - at));
  }
  return half;
}

// The pieces of the loads in play that the bed counts: what the cargo count calls on board.
std::vector<OnBoard> CargoOnBoard(engine::World& world) {
  std::vector<OnBoard> out;
  for (Timer_and_Cargo_Counter* counter : world.FindObjectsOfType<Timer_and_Cargo_Counter>()) {
    // A piece is on board when a volume counts one of its colliders, asked of the volumes
    // themselves so that the reset carries exactly what the count is made of.
    for (engine::Rigidbody* piece : counter->object().GetComponentsInChildren<engine::Rigidbody>()) {
      const engine::BoxCollider* in = nullptr;
      for (const engine::Collider* c : piece->object().GetComponentsInChildren<engine::Collider>()) {
        for (TrigerCounter* v : counter->TrigerCounter)
          if (v && v->Holds(*c))
            if (auto* box = v->object().GetComponent<engine::BoxCollider>()) in = box;
        if (in) break;
      }
      if (in) out.push_back({piece, in});
    }
  }
  return out;
}

// The ground under a point: the nearest static surface, never a body (the truck, a piece of cargo).
bool GroundBelow(const Vec3& at, engine::RaycastHit& ground) {
  std::vector<engine::RaycastHit> hits;
  engine::Physics::RaycastAll(at + Vec3(0, 20, 0), Vec3(0, -1, 0), 60, engine::Physics::DefaultRaycastLayers(), hits,
                              engine::QueryTriggerInteraction::Ignore);
  bool found = false;
  for (const engine::RaycastHit& h : hits) {
    if (h.rigidbody) continue;
    if (!found || h.distance < ground.distance) ground = h;
    found = true;
  }
  return found;
}

}  // namespace

engine::Object* TruckRecovery::FindTruck() {
  engine::World& world = object().world();
  engine::Object* truck = truckId_ ? world.FindById(truckId_) : nullptr;
  if (!truck) {
    truck = world.Find(GameSystem::kTruckName);
    if (truck) {
      truckId_ = truck->id();
      anchor_ = truck->transform().position();
    }
  }
  return truck && truck->GetComponent<engine::Rigidbody>() ? truck : nullptr;
}

void TruckRecovery::OnStart() {
  if (Offer) Offer->SetActive(false);
}

void TruckRecovery::Withdraw() {
  reason_.clear();
  offeredFor_ = 0;
  if (Offer && Offer->activeSelf()) Offer->SetActive(false);
}

const LevelRoute* TruckRecovery::Route() const {
  if (!route_.peek() || !route_->isActiveAndEnabled()) route_ = LevelRoute::Active();
  return route_.peek();
}

void TruckRecovery::TrackProgress(const Vec3& at) {
  const LevelRoute* route = Route();
  if (!route || route->points.empty()) return;
  const auto& pts = route->points;
  // Near where it was, so a track that bends back near itself keeps the stretch being driven;
  // the whole route only when the truck left it far behind (a slide down a slope, a shortcut).
  auto nearest = [&](size_t from, size_t to, float& d) {
    size_t best = from;
    d = 1e30f;
    for (size_t i = from; i <= to; ++i) {
      const float di = glm::length(Flat(pts[i] - at));
      if (di < d) {
        d = di;
        best = i;
      }
    }
    return best;
  };
  progress_ = std::min(progress_, pts.size() - 1);
  float d = 0;
  size_t best = nearest(progress_ > 3 ? progress_ - 3 : 0, std::min(pts.size() - 1, progress_ + 12), d);
  if (d > 20) best = nearest(0, pts.size() - 1, d);
  progress_ = best;
}

void TruckRecovery::OnTick() {
  engine::Object* truck = FindTruck();
  if (!truck || !AttemptRunning()) {
    Withdraw();
    lyingFor_ = stuckFor_ = 0;
    return;
  }
  const float dt = engine::Time::deltaTime;
  const engine::Transform& tr = truck->transform();
  const Vec3 at = tr.position();
  TrackProgress(at);

  if (tr.up().y < kLyingUpY) lyingFor_ += dt;
  else lyingFor_ = 0;
  if (glm::length(at - anchor_) > kStuckMetres) {
    anchor_ = at;
    stuckFor_ = 0;
  } else {
    // The drive asked for, whichever way: the automatic reverse trades the pedals when backing.
    auto* controller = truck->GetComponent<engine::vehicle::VehicleController>();
    if (controller && controller->input().throttle > kThrottleHeld) stuckFor_ += dt;
  }

  const char* why = lyingFor_ >= kLyingSeconds ? "overturned" : stuckFor_ >= kStuckSeconds ? "stuck" : nullptr;
  if (!why) {
    if (!reason_.empty()) Withdraw();
    return;
  }
  if (reason_ != why) {
    if (reason_.empty()) engine::Log::Write(std::string("truck: ") + why + ", a reset is offered");
    reason_ = why;
    if (Offer) Offer->SetActive(true);
  }
  offeredFor_ += dt;
  if (offeredFor_ >= kStrandedSeconds) {
    engine::Log::Write("truck: left " + reason_ + " without a reset; the attempt is over");
    GameSystem::CarStranded = true;
    Withdraw();
    return;
  }
  if (dt > 0 && engine::Input::HasInput(kResetButton) && engine::Input::GetButtonDown(kResetButton)) ResetTruck();
}

void TruckRecovery::PlaceOnRoad(const engine::Object& truck, Vec3& position, Quat& rotation) const {
  const engine::Transform& tr = truck.transform();
  Vec3 spot = tr.position();
  Vec3 along = Flat(tr.forward());
  if (glm::length(along) < 0.1f) along = Flat(glm::cross(tr.right(), Vec3(0, 1, 0)));
  if (const LevelRoute* route = Route(); route && route->points.size() >= 2) {
    const auto& pts = route->points;
    size_t i = std::min(progress_, pts.size() - 1);
    float back = 0;
    while (i > 0 && back < kBackMetres) {
      back += glm::length(Flat(pts[i] - pts[i - 1]));
      --i;
    }
    spot = pts[i];
    along = i + 1 < pts.size() ? Flat(pts[i + 1] - pts[i]) : Flat(pts[i] - pts[i - 1]);
  }
  if (glm::length(along) < 1e-3f) along = Vec3(0, 0, 1);
  along = glm::normalize(along);
  Vec3 up(0, 1, 0);
  engine::RaycastHit ground;
  if (GroundBelow(spot, ground)) {
    spot = ground.point;
    // On the slope as a truck driven there would stand; a wall or a cliff face is no floor.
    if (ground.normal.y > 0.75f) up = glm::normalize(ground.normal);
  }
  const Vec3 forward = glm::normalize(along - up * glm::dot(along, up));
  // Dropped from a hand's breadth: the wheels take the weight without a jolt.
  position = spot + up * 0.25f;
  rotation = engine::math::LookRotation(forward, up);
}

void TruckRecovery::ResetTruck() {
  if (reason_.empty() || !AttemptRunning()) return;
  engine::Object* truck = FindTruck();
  if (!truck) return;
  engine::World& world = object().world();
  engine::Transform& tr = truck->transform();

  // The load rides along: each piece keeps where it lay on the bed, brought in from the edges.
  struct Carried {
    engine::Rigidbody* body;
    const engine::BoxCollider* volume;
    Vec3 place;  // in the volume's frame, metres from its centre
    Quat rotation;  // relative to the truck
    Vec3 half;  // room it takes, in the volume's frame
  };
  std::vector<Carried> carried;
  const Quat unturn = glm::inverse(tr.rotation());
  for (const OnBoard& piece : CargoOnBoard(world)) {
    const Vec3 room = glm::max(HalfSize(*piece.volume) - Vec3(kPieceInset), Vec3(0));
    const Vec3 place = glm::clamp(InVolume(*piece.volume, piece.body->transform().position()), -room, room);
    carried.push_back({piece.body, piece.volume, place, unturn * piece.body->transform().rotation(),
                       HalfRoomIn(*piece.volume, *piece.body)});
  }
  // Bringing pieces in from the walls of a truck lying on its side puts some into others; put so,
  // the solver pushes them apart hard enough to throw one off the truck. Each piece, the lowest
  // first, takes the spot of the bed's room that lets it lie lowest, on top of any piece it would
  // be in, and of those the nearest to where it lay.
  std::sort(carried.begin(), carried.end(), [](const Carried& a, const Carried& b) { return a.place.y < b.place.y; });
  constexpr int kSpots = 6;  // along each side of the room
  for (size_t i = 0; i < carried.size(); ++i) {
    Carried& c = carried[i];
    const Vec3 room = glm::max(HalfSize(*c.volume) - Vec3(kPieceInset), Vec3(0));
    auto lying = [&](Vec3 at) {
      for (size_t j = 0; j < i; ++j) {
        const Carried& below = carried[j];
        const Vec3 apart = glm::abs(at - below.place), need = c.half + below.half;
        if (below.volume != c.volume || apart.x >= need.x || apart.y >= need.y || apart.z >= need.z) continue;
        at.y = below.place.y + need.y + kPieceGap;
        j = static_cast<size_t>(-1);  // lifted: look again at every piece under it
      }
      return at;
    };
    Vec3 best = lying(c.place);
    float bestMiss = 0;
    for (int xi = 0; xi < kSpots; ++xi)
      for (int zi = 0; zi < kSpots; ++zi) {
        const Vec3 spot(room.x * (2.0f * xi / (kSpots - 1) - 1), c.place.y, room.z * (2.0f * zi / (kSpots - 1) - 1));
        const Vec3 at = lying(spot);
        const float miss = glm::length(Vec3(at.x - c.place.x, 0, at.z - c.place.z));
        if (at.y < best.y - 0.01f || (at.y < best.y + 0.01f && miss < bestMiss)) {
          best = at;
          bestMiss = miss;
        }
      }
    c.place = best;
  }
  Vec3 position;
  Quat rotation;
  PlaceOnRoad(*truck, position, rotation);
  tr.SetPosition(position);
  tr.SetRotation(rotation);
  auto* body = truck->GetComponent<engine::Rigidbody>();
  body->SetVelocity(Vec3(0, 0, 0));
  body->SetAngularVelocity(Vec3(0, 0, 0));
  body->WakeUp();
  for (const Carried& c : carried) {
    const engine::Transform& v = c.volume->transform();
    c.body->transform().SetPosition(v.TransformPoint(c.volume->center() + c.place / v.lossyScale()));
    c.body->transform().SetRotation(rotation * c.rotation);
    c.body->SetVelocity(Vec3(0, 0, 0));
    c.body->SetAngularVelocity(Vec3(0, 0, 0));
    c.body->WakeUp();
  }

  GameSystem::Timer -= kResetCost;
  engine::Log::Write("truck: reset (" + reason_ + "), " + std::to_string(carried.size()) + " pieces carried");
  AnalyticsEvents::TruckReset(reason_);
  Withdraw();
  lyingFor_ = stuckFor_ = 0;
  anchor_ = position;
}
