#pragma once
// A way back for a truck that cannot go on: lying on its side or roof, or pushing with the
// throttle held without moving. The player is offered a reset (the on-screen button, R, a pad's Y)
// that stands the truck on its wheels on the route a few metres back, with the cargo still on
// board, for ten seconds of the countdown; left without one, the attempt fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

class LevelRoute;

class TruckRecovery : public engine::Behaviour {
 public:
  static constexpr const char* kResetButton = "ResetTruck";
  // Lying: the truck's up axis this far from the sky (about 65 degrees of lean), for this long.
  static constexpr float kLyingUpY = 0.42f;
  static constexpr float kLyingSeconds = 2;
  // Stuck: not a metre from where it stood, for this many seconds of throttle held.
  static constexpr float kStuckMetres = 1;
  static constexpr float kStuckSeconds = 8;
  static constexpr float kThrottleHeld = 0.5f;
  // The offer stands this long before the attempt is given up.
  static constexpr float kStrandedSeconds = 30;
  static constexpr float kResetCost = 10;
  static constexpr float kBackMetres = 6;

  // ---- editor-set ----
  engine::Ref<engine::Object> Offer;  // the reset button and its note, shown while offered

  // Why a reset is offered now: "overturned", "stuck", or empty.
  const std::string& offered() const { return reason_; }
  float offeredFor() const { return offeredFor_; }

  // The button's handler (and the key's): does nothing unless a reset is offered.
  void ResetTruck();

  void OnStart() override;
  void OnTick() override;

 private:
  // The truck is looked up by id every tick, never kept: a restart builds another.
  engine::Object* FindTruck();
  void Withdraw();
  // Where the truck goes: the route a few metres behind it, on the ground, facing along the
  // route; without a route, where it lies, on its wheels.
  void PlaceOnRoad(const engine::Object& truck, engine::Vec3& position, engine::Quat& rotation) const;
  void TrackProgress(const engine::Vec3& at);
  // The level's route, found once: a search of the scene every tick cost more than the rest of
  // this component.
  const LevelRoute* Route() const;

  mutable engine::Ref<LevelRoute> route_;
  uint64_t truckId_ = 0;
  std::string reason_;
  float lyingFor_ = 0;
  float stuckFor_ = 0;
  float offeredFor_ = 0;
  engine::Vec3 anchor_{0, 0, 0};
  size_t progress_ = 0;
};
