// Every level scene looks like a place of its own: the first frame of each, in a window, has a
// ground and a sky that no other scene's come near. One table, held apart pair by pair.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "windowed_fixture.h"

namespace rendertest {
namespace {

using Rgb = std::array<double, 3>;

// Mean colour (0..1) of a box of the picture, top-left origin, end exclusive.
Rgb Mean(const engine::render::Image& img, int x0, int y0, int x1, int y1) {
  Rgb sum{0, 0, 0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = img.Pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += p[c] / 255.0;
    }
  const double n = static_cast<double>((x1 - x0) * (y1 - y0));
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

double Distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class LevelLooks : public WindowedWorld {};

TEST_F(LevelLooks, EveryLevelSceneHasAGroundAndASkyOfItsOwn) {
  struct Look {
    std::string scene;
    Rgb ground, sky;
  };
  std::vector<Look> looks;
  for (int n = 1; n <= 10; ++n) {
    const std::string scene = "Level_" + std::to_string(n);
    ASSERT_TRUE(world().LoadSceneNow(scene)) << scene;
    const auto img = Screenshot(3);
    ASSERT_EQ(img.width, 1280);
    // The ground: the bottom quarter across the whole width (the truck and the pedals are the same
    // in every scene). The sky: the band above the interface's top row, where a level's first
    // view shows its sky or, on a mountain road, the far slopes in the haze.
    looks.push_back({scene, Mean(img, 0, 540, 1280, 720), Mean(img, 400, 90, 1160, 230)});
    std::printf("%s ground %.3f %.3f %.3f sky %.3f %.3f %.3f\n", scene.c_str(), looks.back().ground[0],
                looks.back().ground[1], looks.back().ground[2], looks.back().sky[0], looks.back().sky[1],
                looks.back().sky[2]);
  }
  // About nine steps of 255 on one channel at the least, on ground and sky alike: two scenes of one
  // setting with another sky, or one sky over two grounds, would fall inside it.
  constexpr double kMargin = 0.035;
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) {
      EXPECT_GT(Distance(looks[i].ground, looks[j].ground), kMargin)
          << looks[i].scene << " and " << looks[j].scene << " start on the same ground";
      EXPECT_GT(Distance(looks[i].sky, looks[j].sky), kMargin)
          << looks[i].scene << " and " << looks[j].scene << " start under the same sky";
    }
}

}  // namespace
}  // namespace rendertest
