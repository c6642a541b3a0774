#pragma once
// While a full-screen advertisement covers the game its clock stands still, as a game on a phone
// is paused under one: the countdown, the physics and every game-time delay wait for the close.
// What runs on the real clock (load retries, cooldowns, the SDK's own timing) runs on.
#include <array>

#include "engine/core/static_fields.h"

class AdClockHold {
 public:
  enum class Kind { Interstitial, Rewarded };

  // The mediation bridge's view of the screen: an advertisement of `kind` was put up, or it went
  // (closed, or it never got on screen).
  static void Covered(Kind kind, bool covered);
  // Some advertisement covers the game now.
  static bool covered();
  // The clock is held: from the frame after the cover came until the frame after it went.
  static bool holding() { return holding_; }

  // Once per frame, after the scene switch: a level loaded under an advertisement starts its own
  // clock, so the hold is put back at once rather than from its second frame.
  static void Apply();
  VARNOK_STATICS_MEMBERS();

 private:
  using Covers = std::array<bool, 2>;  // by Kind
#define VARNOK_AD_CLOCK_HOLD_STATICS(F, K) K(Covers, covered_) K(bool, holding_, false) K(float, resumeScale_, 1)
  VARNOK_STATIC_FIELDS(VARNOK_AD_CLOCK_HOLD_STATICS)
};
