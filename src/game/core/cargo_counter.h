#pragma once
// The cargo count and the countdown of a level. Trigger volumes on the load bed count the cargo
// colliders inside them; the counter turns their sum into the cargo percentage and the star grade,
// runs the countdown and publishes all of it in GameSystem every frame.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

// The tag every cargo collider's object carries (given by TagGiver).
inline constexpr const char* kCargoTag = "PlayerPrefToDisable";

// A trigger volume that keeps the number of cargo colliders inside it.
class TrigerCounter : public engine::Behaviour {
 public:
  float TrigerCount = 0;  // editor-set starting value, normally 0

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  // Whether the volume counts this collider now: what the count is made of, for those that must
  // agree with it (a reset carries what the bed counts).
  bool Holds(const engine::Collider& collider) const;

 private:
  std::vector<engine::Ref<engine::Collider>> inside_;
};

class Timer_and_Cargo_Counter : public engine::Behaviour {
 public:
  // ---- editor-set ----
  std::vector<engine::Ref<::TrigerCounter>> TrigerCounter;  // the counting volumes
  float TrigersOnStart = 0;                     // cargo colliders counted on a fully loaded truck; must be above 0

  // ---- worked out every frame ----
  float TrigerArraySumm = 0;
  float Timer = 0;
  float playTime = 0;
  float startTime = 0;

  // Lowest percentages for one, two and three stars; fixed, not editor values.
  static constexpr float PercentageToWin1 = 5;
  static constexpr float PercentageToWin2 = 49;
  static constexpr float PercentageToWin3 = 100;
  // For how long after the start the cargo counts as complete, while the pieces settle.
  static constexpr float kSettleSeconds = 2;

  static int StarsFor(float percentage);
  // Whole seconds for the countdown display, halves to the even neighbour.
  static int DisplaySeconds(float timer);

  void OnStart() override;
  void OnTick() override;
};
