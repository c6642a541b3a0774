#pragma once
// The real "Garage" scene, headless on the virtual clock, with the simulated ad SDK brought up the
// way the entry scene brings it up, and fingers put on the screen where a player would put them.
#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics.h"
#include "game/services/statistics.h"
#include "game/session/save_data.h"
#include "monetization/monetization_fixture.h"

namespace garage_test {

class GarageFixture : public monetization_test::MonetizationFixture {
 protected:
  void SetUp() override {
    MonetizationFixture::SetUp();
    auto& sim = Sdk().simulation();
    sim.initDelaySeconds = 0.2;
    sim.latencySeconds = 0.2;
    sim.watchSeconds = 3;
    sim.fillRate = 1;
    sim.viewer = outside::AdViewer::Completed;
  }

  // The first run's roster (truck 1 free, the rest locked), then `carNum` and `coins` stored.
  void Store(int carNum, int coins) {
    // Off the garage first: leaving it puts its own rule on the stored truck.
    if (world().activeScene()) LoadScene("Empty", R"({"objects": []})");
    for (int n = 1; n <= 7; ++n) SaveData::SetCarLock(n, n == 1 ? 0 : 1);
    SaveData::SetCarNum(carNum);
    SaveData::SetCoins(coins);
  }
  void StartAds() {
    Interaction::Init();
    Analytics::Init();
    Ads::InitAds();
    Advance(2);
  }
  void OpenGarage() {
    ASSERT_TRUE(world().LoadSceneNow("Garage"));
    world().RunFrames(2);
  }
  bool Shown(const std::string& path) {
    engine::Object* o = world().Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeInHierarchy();
  }
  engine::Vec2 Centre(const std::string& path) {
    engine::Object* o = world().Find(path);
    auto* rt = o ? o->GetComponent<engine::ui::RectTransform>() : nullptr;
    EXPECT_NE(rt, nullptr) << path;
    return rt ? rt->screenPosition() : engine::Vec2(0);
  }
  // A tap where the element is on screen, hit-tested as a finger is: whatever lies on top gets it.
  void Tap(const std::string& path) {
    const engine::Vec2 at = Centre(path);
    engine::Input::QueuePointer(5, engine::PointerEvent::Kind::Down, at);
    world().Frame();
    engine::Input::QueuePointer(5, engine::PointerEvent::Kind::Up, at);
    world().Frame();
  }
  void Finger(int id, engine::PointerEvent::Kind kind, engine::Vec2 at) { engine::Input::QueuePointer(id, kind, at); }
};

}  // namespace garage_test
