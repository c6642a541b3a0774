// A level at noon and at night in a window: the day-and-night cycle darkens the picture.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "render/windowed_fixture.h"

namespace {

double MeanLuminance(const engine::render::Image& img) {
  double sum = 0;
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width; x += 2) {
      const uint8_t* p = img.Pixel(x, y);
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
  return sum / ((img.height / 2) * (img.width / 2));
}

class DayNightShot : public rendertest::WindowedWorld {
 protected:
  // The showcase level with the cycle on, its sun at `pitch` degrees.
  engine::render::Image At(float pitch) {
    SaveData::SetIsDayNight(true);
    engine::Prefs::SetFloat(SaveKeys::kSunPosX, pitch);
    EXPECT_TRUE(world().LoadSceneNow("Showcase"));
    engine::Object* cycle = world().CreateObject("DayNight");
    cycle->AddComponent("DayNightLight");
    return Screenshot(4);
  }
};

TEST_F(DayNightShot, NightIsMuchDarkerThanNoon) {
  const double noon = MeanLuminance(At(90));
  const double night = MeanLuminance(At(275));
  EXPECT_GT(noon, 60) << "a lit level";
  EXPECT_LT(night, noon * 0.5) << "noon " << noon << ", night " << night;
}

// Mean luminance of a box of the picture (top-left origin).
double BoxLuminance(const engine::render::Image& img, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = img.Pixel(x, y);
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
  return sum / ((x1 - x0) * (y1 - y0));
}

TEST_F(DayNightShot, AtNightTheHeadlightsLightTheRoadAhead) {
  SaveData::SetIsDayNight(true);
  engine::Prefs::SetInt(SaveKeys::kCarNum, 1);
  auto road = [&](bool lights) {
    engine::Prefs::SetFloat(SaveKeys::kSunPosX, 280);
    EXPECT_TRUE(world().LoadSceneNow("Level_1"));
    GameSystem::CarLightOn = lights;
    const auto img = Screenshot(20);
    return BoxLuminance(img, 600, 330, 880, 400);  // the track just ahead of the cab
  };
  const double dark = road(false);
  const double lit = road(true);
  EXPECT_GT(lit, dark * 1.3) << "lights off " << dark << ", on " << lit;
}

// Night is a sky of its own, not a black cloth: dark blue with stars in it, over a scene lit by
// the moon. A box of open sky clear of the interface, above the first level's horizon.
TEST_F(DayNightShot, TheNightSkyHasStarsOverDarkBlueAndIsNotOneColour) {
  SaveData::SetIsDayNight(true);
  engine::Prefs::SetFloat(SaveKeys::kSunPosX, 270);
  ASSERT_TRUE(world().LoadSceneNow("Level_1"));
  const auto img = Screenshot(4);
  int stars = 0, pixels = 0;
  double blue = 0, red = 0;
  std::set<uint32_t> colours;
  for (int y = 0; y < 170; ++y)
    for (int x = 950; x < 1170; ++x, ++pixels) {
      const uint8_t* p = img.Pixel(x, y);
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
      stars += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] > 120;
      blue += p[2];
      red += p[0];
    }
  EXPECT_GT(colours.size(), 20u) << "the night sky is one flat colour";
  EXPECT_GT(stars, 3) << "no star shows in the night sky";
  EXPECT_LT(stars, pixels / 20) << "a night sky is mostly dark";
  EXPECT_GT(blue, red * 1.5) << "the dark is a night blue, not grey or black";
  EXPECT_LT(BoxLuminance(img, 950, 0, 1170, 170), 50) << "it is night";
}

}  // namespace
