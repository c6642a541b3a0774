#include "game/monetization/ad_clock_hold.h"

#include "engine/core/frame_order.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

void AdClockHold::Covered(Kind kind, bool covered) { covered_[static_cast<int>(kind)] = covered; }

bool AdClockHold::covered() { return covered_[0] || covered_[1]; }

void AdClockHold::Apply() {
  using engine::Time;
  if (covered()) {
    // Whatever set the clock going meanwhile (a level loaded under the advertisement sets it to
    // normal speed) is the speed it resumes at.
    if (!holding_ || Time::timeScale != 0) resumeScale_ = Time::timeScale;
    holding_ = true;
    Time::timeScale = 0;
  } else if (holding_) {
    holding_ = false;
    Time::timeScale = resumeScale_;
  }
}

namespace {

// Applied at the end of the frame: the clock's speed of a frame is the one it began with (the
// recorded runs keep it so), so a cover that came during this frame holds from the next.
class AdClockHoldSystem : public engine::System {
 public:
  explicit AdClockHoldSystem(engine::World&) {}
  void EndFrame() override { AdClockHold::Apply(); }
};

}  // namespace

VARNOK_SYSTEM(AdClockHoldSystem, engine::frame_order::kClockHolds);

VARNOK_STATICS_FROM_LIST(AdClockHold, VARNOK_AD_CLOCK_HOLD_STATICS)
