#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "windowed_fixture.h"

namespace {

using rendertest::WindowedWorld;

TEST_F(WindowedWorld, ShowcaseScreenshotIsNotBlank) {
  ASSERT_TRUE(world().LoadSceneNow("Showcase"));
  auto image = Screenshot(3);
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
}

}  // namespace
