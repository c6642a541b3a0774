#include "game/vehicle/route_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/vehicle/axis_car_controller.h"

using engine::Vec3;

namespace {
constexpr float kRad2Deg = 57.2957795f;
constexpr float kMaxSteerDeg = 35, kHighSpeedSteerDeg = 12, kSteerFadeKmh = 80;
}  // namespace

float LevelRoute::SpeedAt(size_t i) const {
  const float v = i < speedsKmh.size() ? speedsKmh[i] : topSpeedKmh;
  return std::min(v, topSpeedKmh);
}

float LevelRoute::LengthTo(size_t i) const {
  float sum = 0;
  for (size_t k = 1; k <= i && k < points.size(); ++k) sum += glm::length(points[k] - points[k - 1]);
  return sum;
}

LevelRoute* LevelRoute::Active() {
  engine::World* w = engine::World::Current();
  return w ? w->FindObjectOfType<LevelRoute>() : nullptr;
}

VARNOK_COMPONENT(LevelRoute, engine::Behaviour) {
  t.Field("points", &LevelRoute::points)
      .Field("speedsKmh", &LevelRoute::speedsKmh)
      .Field("topSpeedKmh", &LevelRoute::topSpeedKmh);
}

bool RouteDriver::FindTruck() {
  engine::World* w = engine::World::Current();
  if (!w) return false;
  if (!route_ || !route_->isActiveAndEnabled()) route_ = LevelRoute::Active();
  // The truck is built by the level's spawn when the scene starts, so it may not exist yet.
  if (!controller_) {
    if (engine::Object* truck = w->Find("Truck")) {
      controller_ = truck->GetComponent<AxisCarController>();
      body_ = truck->GetComponent<engine::Rigidbody>();
    }
  }
  return route_ && route_->points.size() >= 2 && controller_ && body_;
}

void RouteDriver::Send(float throttleValue, float brakeValue, float steerValue) {
  throttle = throttleValue;
  brake = brakeValue;
  steer = steerValue;
  // The same named inputs a stick or the keys feed; the truck cannot tell the driver from a player.
  engine::Input::QueueNamedAxis(controller_->throttleAxis, throttleValue);
  engine::Input::QueueNamedAxis(controller_->brakeAxis, brakeValue);
  engine::Input::QueueNamedAxis(controller_->steerAxis, steerValue);
}

void RouteDriver::Release() {
  if (!controller_) return;
  engine::Input::QueueNamedAxis(controller_->throttleAxis, std::nullopt);
  engine::Input::QueueNamedAxis(controller_->brakeAxis, std::nullopt);
  engine::Input::QueueNamedAxis(controller_->steerAxis, std::nullopt);
  throttle = brake = steer = 0;
}

void RouteDriver::OnDisable() { Release(); }

float RouteDriver::Fraction() const {
  if (!route_ || route_->points.size() < 2) return 0;
  return static_cast<float>(progress) / static_cast<float>(route_->points.size() - 1);
}

void RouteDriver::OnTick() {
  if (done || !FindTruck()) return;
  if (GameSystem::FinishCrossedGS == 1 || GameSystem::IsGameOver || GameSystem::CarUnderWater ||
      GameSystem::CarStranded) {
    done = true;
    Release();
    return;
  }
  const auto& pts = route_->points;
  const engine::Transform& tr = controller_->transform();
  const Vec3 pos = tr.position();
  const Vec3 fwd = tr.forward(), right = tr.right();
  const float v = glm::dot(body_->velocity(), fwd);  // m/s, negative when backing
  const float dt = engine::Time::deltaTime;

  // Progress: the nearest point a little behind to well ahead of the last one, so a track that
  // bends back near itself cannot pull the driver onto a later stretch.
  auto flat = [](Vec3 a) { return Vec3(a.x, 0, a.z); };
  size_t best = progress;
  float bestD = 1e30f;
  const size_t from = progress > 3 ? progress - 3 : 0, to = std::min(pts.size() - 1, progress + 12);
  for (size_t i = from; i <= to; ++i) {
    const float d = glm::length(flat(pts[i] - pos));
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  progress = best;
  if (progress + 1 >= pts.size()) {
    done = true;
    Release();
    return;
  }

  // Aim at the point a look-ahead distance further along the route.
  const float look = lookAheadBase + lookAheadPerMs * std::max(0.0f, v);
  size_t aim = progress;
  float along = 0;
  while (aim + 1 < pts.size() && along < look) {
    along += glm::length(flat(pts[aim + 1] - pts[aim]));
    ++aim;
  }
  const Vec3 toAim = flat(pts[aim] - pos);
  const float lateral = glm::dot(toAim, right), ahead = glm::dot(toAim, fwd);
  const float alpha = std::atan2(lateral, std::max(0.1f, ahead));
  const float dist = std::max(1.0f, glm::length(toAim));
  const float wheelDeg = std::atan(2 * wheelbase * std::sin(alpha) / dist) * kRad2Deg;
  const float kmh = std::fabs(v) * 3.6f;
  const float maxDeg = kMaxSteerDeg - (kMaxSteerDeg - kHighSpeedSteerDeg) * std::min(1.0f, kmh / kSteerFadeKmh);
  float steerWant = std::clamp(wheelDeg / maxDeg, -1.0f, 1.0f);

  // Speed: what the road allows over the next stretch, slower when the truck leans or pitches
  // hard, and more carefully once the load has started to suffer.
  float want = flatOut ? flatOutKmh : route_->topSpeedKmh;
  if (!flatOut) {
    want = route_->SpeedAt(progress);
    for (size_t i = progress; i <= std::min(pts.size() - 1, progress + 6); ++i)
      want = std::min(want, route_->SpeedAt(i));
    const float lean = std::asin(std::clamp(right.y, -1.0f, 1.0f)) * kRad2Deg;
    const float pitch = std::asin(std::clamp(fwd.y, -1.0f, 1.0f)) * kRad2Deg;
    if (std::fabs(lean) > crawlLeanDeg || std::fabs(pitch) > crawlPitchDeg) want = std::min(want, crawlKmh);
    const float cargo = GameSystem::trigerCountPercentageGS;
    if (cargo < 100) want *= std::clamp(0.55f + 0.45f * cargo / 100.0f, 0.6f, 1.0f);
  }
  // Far off the line (after a slide): slow down and steer back.
  if (bestD > 4) want = std::min(want, 8.0f);
  targetKmh = want;

  // Backing off after being stuck: reverse (the automatic reverse engages on the brake pedal at a
  // standstill) with the wheels turned the other way, then try again.
  if (reverseFor_ > 0) {
    reverseFor_ -= dt;
    Send(0, 1, reverseSteer_);
    if (reverseFor_ <= 0) stuckFor_ = 0;
    return;
  }
  const float err = want - kmh;
  float th = 0, br = 0;
  if (v < -0.3f) {
    // Still rolling back (after a recovery or on a climb): the throttle takes over at a standstill.
    th = 0.6f;
  } else if (err > -1.5f) {
    th = std::clamp(0.25f + err * 0.09f, 0.0f, 1.0f);
  } else if (kmh > 4) {
    // Only brake while moving: at a standstill the brake pedal means reverse.
    br = std::clamp(-err * 0.07f, 0.05f, 0.9f);
  }
  if (th > 0.5f && kmh < 1.0f) stuckFor_ += dt;
  else stuckFor_ = std::max(0.0f, stuckFor_ - dt);
  if (stuckFor_ > 4) {
    ++recoveries;
    reverseFor_ = 2.5f;
    reverseSteer_ = -steerWant;
    stuckFor_ = 0;
  }
  // A driver's hands: the wheel turns quickly but not instantly.
  const float rate = 3.0f * dt;
  const float s = steer + std::clamp(steerWant - steer, -rate, rate);
  Send(th, br, s);
}

VARNOK_COMPONENT(RouteDriver, engine::Behaviour) {
  t.Field("lookAheadBase", &RouteDriver::lookAheadBase)
      .Field("lookAheadPerMs", &RouteDriver::lookAheadPerMs)
      .Field("wheelbase", &RouteDriver::wheelbase)
      .Field("crawlLeanDeg", &RouteDriver::crawlLeanDeg)
      .Field("crawlPitchDeg", &RouteDriver::crawlPitchDeg)
      .Field("crawlKmh", &RouteDriver::crawlKmh)
      .Field("flatOut", &RouteDriver::flatOut)
      .Field("flatOutKmh", &RouteDriver::flatOutKmh)
      .Field("targetKmh", &RouteDriver::targetKmh)
      .Field("recoveries", &RouteDriver::recoveries)
      .Field("done", &RouteDriver::done);
}

bool LevelAutopilot::Start(const std::string& level, std::string& error) {
  result_ = Result{};
  result_.level = level;
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  const LevelManager_LevelsGroups::Object_* entry = nullptr;
  std::string group;
  int number = 0;
  if (catalogue) {
    for (const auto& g : catalogue->Groups)
      for (size_t i = 0; i < g.SceneObject_.size(); ++i)
        if (g.SceneObject_[i].NameScene == level) {
          entry = &g.SceneObject_[i];
          group = g.GroupName;
          number = static_cast<int>(i) + 1;
        }
  }
  if (!entry) {
    error = "the level catalogue has no level \"" + level + "\"";
    return false;
  }
  // What a level button does when it is clicked.
  LevelManager_GS::LevelManager_Argument = entry->Argument;
  LevelManager_GS::LevelManager_LevelNum = number;
  LevelManager_GS::LevelManager_GroupName = group;
  scene_ = LevelManager_Functions::SceneNameFind(level);
  LevelManager_Functions::LoadLevel(level);
  phase_ = Phase::Loading;
  phaseStart_ = engine::Time::time;
  engine::Log::Write("autopilot: loading " + level + " (scene " + scene_ + ", argument " + entry->Argument + ")");
  return true;
}

void LevelAutopilot::Finish(bool finished, const std::string& reason) {
  result_.finished = finished;
  result_.reason = reason;
  result_.stars = GameSystem::YouHaveStarsGS;
  result_.cargo = GameSystem::trigerCountPercentageGS;
  result_.time = GameSystem::playTime;
  phase_ = Phase::Done;
}

bool LevelAutopilot::Update() {
  engine::World* w = engine::World::Current();
  const float now = engine::Time::time;
  switch (phase_) {
    case Phase::Idle:
    case Phase::Done: return phase_ == Phase::Done;
    case Phase::Loading: {
      const engine::Scene* s = w ? w->activeScene() : nullptr;
      if (s && s->name() == scene_ && w->Find("Truck")) {
        driver_ = w->CreateObject("Autopilot")->AddComponent<RouteDriver>();
        levelTime_ = GameSystem::Timer;
        phase_ = Phase::Driving;
        phaseStart_ = now;
      } else if (now - phaseStart_ > kLoadLimit) {
        Finish(false, "load");
      }
      return phase_ == Phase::Done;
    }
    case Phase::Driving:
      if (GameSystem::CarUnderWater) Finish(false, "water");
      else if (GameSystem::FinishCrossedGS == 1) {
        phase_ = Phase::Finishing;
        phaseStart_ = now;
      } else if (GameSystem::IsGameOver)
        Finish(false, GameSystem::CarStranded ? "stranded" : GameSystem::Timer <= 0 ? "timeout" : "cargo");
      else if (now - phaseStart_ > levelTime_ + kOvertime) Finish(false, "stuck");
      return phase_ == Phase::Done;
    case Phase::Finishing:
      // The finish menu opens a second after the finish; the grade is read as it shows.
      if (now - phaseStart_ > 1.5f) Finish(true, "");
      return phase_ == Phase::Done;
  }
  return false;
}

std::string LevelAutopilot::Line() const {
  char figures[96];
  std::snprintf(figures, sizeof figures, "stars=%d cargo=%.1f time=%.1f", result_.stars, result_.cargo, result_.time);
  std::string line = "autopilot level=" + result_.level;
  if (result_.finished) line += " result=finished ";
  else line += " result=failed reason=" + result_.reason + " ";
  return line + figures;
}
