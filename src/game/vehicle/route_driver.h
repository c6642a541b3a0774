#pragma once
// The route a layout's track takes, and a driver that follows it the way a player does: through
// the named throttle, brake and steering inputs, never by moving the truck. LevelAutopilot starts
// a catalogue level as the level select does, puts the driver in and reports how it went; the
// playability tests and `varnok --autopilot` both use it.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class AxisCarController;
namespace engine {
class Rigidbody;
}

// Points along the middle of a layout's track, from the start to just past the finish, with the
// speed the road allows at each (bends, bumps, passes, bridges, fords, steep descents).
class LevelRoute : public engine::Behaviour {
 public:
  std::vector<engine::Vec3> points;
  std::vector<float> speedsKmh;  // one per point; missing ones take topSpeedKmh
  float topSpeedKmh = 40;

  float SpeedAt(size_t i) const;
  // Metres from the first point to point i, along the route.
  float LengthTo(size_t i) const;
  // The route of the layout that is playing: the first active one in the loaded scenes.
  static LevelRoute* Active();
};

class RouteDriver : public engine::Behaviour {
 public:
  // How far ahead the driver aims, at a standstill and per m/s of speed (pure pursuit).
  float lookAheadBase = 5.5f;
  float lookAheadPerMs = 0.55f;
  float wheelbase = 3.0f;  // truck 1's; the others are close enough for aiming
  // Sideways lean or pitch of the truck above which it crawls, whatever the route allows.
  float crawlLeanDeg = 9;
  float crawlPitchDeg = 13;
  float crawlKmh = 9;
  // A careless driver: holds flatOutKmh everywhere, ignoring the route's speeds and its top speed,
  // never crawls on a lean and does not ease off once cargo is lost. Shows what the careful
  // speeds are worth.
  bool flatOut = false;
  float flatOutKmh = 60;

  // ---- what the driver is doing, readable by tests and the autopilot ----
  size_t progress = 0;  // index of the route point the truck is nearest
  float targetKmh = 0;
  float throttle = 0, brake = 0, steer = 0;
  int recoveries = 0;  // times it backed off from being stuck
  bool done = false;   // past the last point, or the attempt is over

  void OnTick() override;
  void OnDisable() override;
  // 0..1 along the route.
  float Fraction() const;

 private:
  bool FindTruck();
  void Send(float throttleValue, float brakeValue, float steerValue);
  void Release();

  engine::Ref<LevelRoute> route_;
  engine::Ref<AxisCarController> controller_;
  engine::Ref<engine::Rigidbody> body_;
  float stuckFor_ = 0;
  float reverseFor_ = 0;
  float reverseSteer_ = 0;
};

// One autopilot run of a catalogue level. Call Update after every frame until it returns true.
class LevelAutopilot {
 public:
  struct Result {
    std::string level;
    bool finished = false;
    std::string reason;  // why it failed: "water", "timeout", "cargo", "stranded", "load", "stuck"
    int stars = 0;
    float cargo = 0;  // percent still on board
    float time = 0;   // seconds played
  };

  // Sets the chosen level as the level menu does and loads it through the catalogue. False, with
  // the reason, when the catalogue has no such level.
  bool Start(const std::string& level, std::string& error);
  bool Update();
  const Result& result() const { return result_; }
  RouteDriver* driver() const { return driver_; }
  // "autopilot level=Level7 result=finished stars=3 cargo=92.5 time=143.2", or result=failed
  // with reason=... before the figures.
  std::string Line() const;

  // Game seconds the loading may take before the run counts as failed.
  static constexpr float kLoadLimit = 60;
  // Game seconds past the level time at which a run that neither finished nor failed gives up.
  static constexpr float kOvertime = 30;

 private:
  void Finish(bool finished, const std::string& reason);

  enum class Phase { Idle, Loading, Driving, Finishing, Done } phase_ = Phase::Idle;
  std::string scene_;
  float phaseStart_ = 0;
  float levelTime_ = 0;
  engine::Ref<RouteDriver> driver_;
  Result result_;
};
