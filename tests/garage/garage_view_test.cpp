// The garage as it is drawn: for every truck, the truck takes a fair part of the picture (the
// pixels that change when the trucks are taken off the platform), and no two trucks look alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/services/save_data.h"
#include "render/windowed_fixture.h"

namespace {

using engine::render::Image;

constexpr int kW = 640, kH = 360;

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (int k = 0; k < 3; ++k) sum += std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k]));
  return sum / (a.rgba.size() / 4 * 3);
}

double ChangedShare(const Image& a, const Image& b) {
  size_t changed = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k]));
    changed += d > 24;
  }
  return static_cast<double>(changed) / (a.rgba.size() / 4);
}

class GarageView : public rendertest::WindowedWorld {
 protected:
  Image Shot(int car, bool withTrucks = true) {
    for (int n = 1; n <= 7; ++n) SaveData::SetCarLock(n, 0);
    SaveData::SetCarNum(car);
    EXPECT_TRUE(world().LoadSceneNow("Garage"));
    if (!withTrucks) world().Find("Trucks")->SetActive(false);
    return Screenshot(45, kW, kH);
  }
};

TEST_F(GarageView, EveryTruckFillsAFairPartOfTheFrameAndNoTwoLookAlike) {
  std::vector<Image> shots;
  for (int n = 1; n <= 7; ++n) shots.push_back(Shot(n));
  const Image empty = Shot(1, false);
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE("truck " + std::to_string(n));
    ASSERT_EQ(shots[n - 1].width, kW);
    const double share = ChangedShare(shots[n - 1], empty);
    EXPECT_GT(share, 0.15) << "the truck is too small in the frame";
    EXPECT_LT(share, 0.75) << "the truck overflows the frame";
    for (int m = 1; m < n; ++m) EXPECT_GT(MeanDifference(shots[n - 1], shots[m - 1]), 2.0) << "looks like truck " << m;
  }
}

}  // namespace
