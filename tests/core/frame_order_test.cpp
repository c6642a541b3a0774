// Systems take their places in the frame from one table, one system a place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "engine/core/frame_order.h"
#include "engine/core/world.h"

namespace {

class IdleSystem : public engine::System {
 public:
  explicit IdleSystem(engine::World&) {}
};

TEST(FrameOrderDeathTest, TwoSystemsAtOnePlaceStopTheStartNamingBoth) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Only this child process ever sees the clash.
        engine::World::RegisterSystem(
            typeid(IdleSystem), "IdleSystem",
            [](engine::World& w) -> std::unique_ptr<engine::System> { return std::make_unique<IdleSystem>(w); },
            engine::frame_order::kPrefsFlush);
        try {
          engine::World world;
        } catch (const std::logic_error& e) {
          std::cerr << e.what() << std::endl;
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "(PrefsFlushSystem and IdleSystem|IdleSystem and PrefsFlushSystem).*frame place 1000");
}

}  // namespace
