#pragma once
// While a full-screen advertisement covers the game its clock stands still, as a game on a phone
// is paused under one: the countdown, the physics and every game-time delay wait for the close.
// What runs on the real clock (load retries, cooldowns, the SDK's own timing) runs on.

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
  static void ResetStatics();

 private:
  static inline bool covered_[2] = {false, false};
  static inline bool holding_ = false;
  static inline float resumeScale_ = 1;
};
