// The garage as it is drawn: for every truck, the truck takes a fair part of the picture (the
// pixels that change when the trucks are taken off the platform), and no two trucks look alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/gearbox.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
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

// At night the headlamps light the ground ahead of the truck, and only while they are on; the
// reversing lamp lights the ground behind it while reverse is selected.
TEST_F(GarageView, AtNightTheLampsLightTheGroundAheadAndBehind) {
  auto night = [&](bool lightsOn, int gear) {
    GameSystem::CarLightOn = lightsOn;
    EXPECT_TRUE(world().LoadSceneFromJson("Night", engine::Json::parse(R"({"objects": [
      {"name": "Environment", "components": [{"type": "RenderEnvironment", "ambientLight": [0.03, 0.03, 0.05]}]},
      {"name": "Ground", "layer": "Terrain", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [200, 1, 200]}],
       "children": [{"name": "Look", "scale": [10, 1, 10], "components": [{"type": "MeshRenderer", "mesh": "plane",
         "material": {"colors": {"_Color": [0.6, 0.6, 0.6]}}}]}]},
      {"prefab": "Truck1", "name": "Truck", "position": [0, 0.05, 0]},
      {"name": "Cam", "position": [0, 14, 2], "rotation": [90, 0, 0], "components": [
        {"type": "Camera", "fieldOfView": 70, "clearFlags": 2, "backgroundColor": [0, 0, 0]}]}]})")));
    // The gear selected as a driver selects it, after the truck was made in first.
    auto* drivetrain = world().Find("Truck")->GetComponent<engine::vehicle::Drivetrain>();
    EXPECT_NE(drivetrain, nullptr);
    if (drivetrain) drivetrain->EngageGear(gear);
    return Screenshot(20, kW, kH);
  };
  // Looking straight down with the truck's front at the top of the picture: ahead is above the
  // truck in the image, behind below it.
  auto luminance = [](const Image& img, int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = kW / 2 - 60; x < kW / 2 + 60; ++x, ++n) {
        const uint8_t* p = img.Pixel(x, y);
        sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      }
    return sum / n;
  };
  using engine::vehicle::Gearbox;
  const Image off = night(false, Gearbox::kReverse);
  const Image on = night(true, Gearbox::kFirst);
  const Image reversing = night(true, Gearbox::kReverse);
  const double aheadOff = luminance(off, 10, 60), aheadOn = luminance(on, 10, 60);
  EXPECT_GT(aheadOn, aheadOff + 20) << "the ground ahead, lamps off " << aheadOff << ", on " << aheadOn;
  const double behindOn = luminance(on, kH - 50, kH - 10), behindReversing = luminance(reversing, kH - 50, kH - 10);
  EXPECT_GT(behindReversing, behindOn + 8) << "behind, forward gear " << behindOn << ", reverse " << behindReversing;
}

}  // namespace
