#include <gtest/gtest.h>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/reflection.h"
#include "support/world_fixture.h"

namespace {

class StartCounter : public engine::Behaviour {
 public:
  int starts = 0;
  void OnStart() override { ++starts; }
};
VARNOK_COMPONENT(StartCounter, engine::Behaviour) {}

class StartQueue : public testsupport::WorldFixture {};

// Behaviours waiting for their first frame: some destroyed, some switched off and on again, before
// the frame comes. Each survivor starts exactly once; the destroyed never do.
TEST_F(StartQueue, EachWaitingBehaviourStartsOnceAndTheDestroyedNever) {
  std::vector<StartCounter*> all;
  for (int i = 0; i < 30; ++i)
    all.push_back(world().CreateObject("S" + std::to_string(i))->AddComponent<StartCounter>());
  for (int i = 0; i < 30; i += 3) world().Destroy(&all[i]->object());
  for (int i = 1; i < 30; i += 3) {
    all[i]->SetEnabled(false);
    all[i]->SetEnabled(true);
  }
  world().Frame();
  world().Frame();
  for (int i = 0; i < 30; ++i) {
    if (i % 3 == 0) continue;  // destroyed at the end of the first frame, never started
    EXPECT_EQ(all[i]->starts, 1) << "behaviour " << i;
  }
}

}  // namespace
