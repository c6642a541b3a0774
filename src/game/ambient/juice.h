#pragma once
// The small rewards around play: sounds for buttons, stars, coins and lost cargo, the finish
// stars popping in one by one, the reward counting up, a note when a piece goes over the side.
// None of it decides anything: the session state is read, never written, so a replay or the
// route driver sees the same game with or without it.
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

namespace juice {

// True in a world that draws, above the lowest quality preset. Headless runs and the fastest
// preset get the plain game.
bool Enabled();
// A one-shot interface sound ("audio/star.wav"), heard everywhere at `volume` and `pitch`.
// Nothing when juice is off.
void Play(std::string_view clip, float volume = 1, float pitch = 1);

// A tiny deterministic generator for looks only: the game's random source must not be drawn
// from by anything that is not game logic, or replays would drift.
class LookRandom {
 public:
  explicit LookRandom(uint32_t seed = 1) : s_(seed ? seed : 1) {}
  float Next() {  // [0, 1)
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ >> 8) * (1.0f / 16777216.0f);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t s_;
};

}  // namespace juice

// On the finish menu's star row: once the menu opens, the earned stars pop in one at a time
// with a chime each, then the reward labels count up from zero with a tick per step.
class FinishReveal : public engine::Behaviour {
 public:
  static constexpr float kFirstStar = 0.35f;  // seconds after the menu opens
  static constexpr float kStarGap = 0.45f;
  static constexpr float kPop = 0.25f;        // the overshoot of a star settling in
  static constexpr float kCount = 1.1f;       // the count from zero to the reward
  static constexpr int kTicks = 14;           // coin sounds over the count at most

  // The reveal's clock, seconds since the menu opened; negative once it is over.
  float elapsed() const { return elapsed_; }

  void OnEnable() override;
  void OnTick() override;

 private:
  void Finish();
  int StarsShown(float at) const;
  float elapsed_ = -1;
  int starsPlayed_ = 0;
  int lastTick_ = 0;
};

// On the level canvas: a drop of the cargo share shows a short red note by the cargo readout
// ("-12%") that rises and fades, with a knock.
class CargoLossNote : public engine::Behaviour {
 public:
  static constexpr float kShowSeconds = 1.6f;
  // Editor-set: the note's label; hidden while there is nothing to say.
  engine::Ref<engine::Object> Note;

  void OnStart() override;
  void OnTick() override;

 private:
  float last_ = -1;
  float shown_ = -1;  // seconds the note has stood; negative: hidden
  float settle_ = 1;  // the load settles for a moment at the start
  float baseY_ = 0;
};

// On a label that shows a number the game sets (the garage's coin balance): a new number is
// counted to from the one shown, with a coin tick now and then, instead of jumping. The game's
// own value is never read back from the label, and in headless runs the label shows it at once.
class CountingNumber : public engine::Behaviour {
 public:
  static constexpr float kSeconds = 0.8f;

  void OnStart() override;
  void OnLateTick() override;

 private:
  long from_ = 0, target_ = 0, shown_ = 0;
  std::string written_;  // the text this component put there last
  float t_ = -1;         // seconds into a count; negative: at rest
  int lastTick_ = 0;
  bool settled_ = false;
};
