#pragma once
// The outcome range, a real level scene with the shared level prefab, loaded headless on the
// virtual clock with the game's services started as the entry scene starts them and a simulated
// advertisement network that fills and is watched to the end unless a test says otherwise.
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/core/cargo_counter.h"
#include "game/core/level_outcome.h"
#include "game/levels/level_operations.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics.h"
#include "game/services/statistics.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"
#include "monetization/monetization_fixture.h"

namespace outcome_test {

using engine::Vec3;

inline constexpr const char* kScene = "OutcomeRange";
inline constexpr const char* kCanvas = "LevelCommon/Canvas";

class OutcomeLevel : public monetization_test::MonetizationFixture {
 protected:
  void SetUp() override {
    MonetizationFixture::SetUp();
    auto& sim = Sdk().simulation();
    sim.initDelaySeconds = 0.1;
    sim.latencySeconds = 0.1;
    sim.watchSeconds = 1;
    sim.fillRate = 1;
    sim.viewer = outside::AdViewer::Completed;
    Interaction::Init();
    Analytics::Init();
    Ads::InitAds();
    Advance(1);
    engine::Prefs::SetInt("CarNum", 1);
    engine::Prefs::SetInt("ControlType", 1);
    engine::Prefs::SetInt("AutoTransmission", 1);
    engine::Prefs::SetInt("AutoRevers", 1);
    // Played from the level menu as the first level of the group.
    LevelManager_Functions::LevelManager_LevelsGroupsFind();
    LevelManager_GS::LevelManager_GroupName = "Level";
    LevelManager_GS::LevelManager_LevelNum = 1;
    LevelManager_GS::LevelManager_Argument = "1";
  }

  void Load() {
    ASSERT_TRUE(world().LoadSceneNow(kScene));
    world().Frame();
    world().Frame();  // the truck built at start starts in the next frame
    ASSERT_NE(Truck(), nullptr);
  }

  engine::Object* Find(const std::string& path) { return world().Find(path); }
  engine::Object* Canvas(const std::string& part) { return Find(std::string(kCanvas) + "/" + part); }
  bool Shown(const std::string& part) {
    engine::Object* o = Canvas(part);
    EXPECT_NE(o, nullptr) << part;
    return o && o->activeInHierarchy();
  }
  std::string Label(const std::string& part) {
    engine::Object* o = Canvas(part);
    auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
    EXPECT_NE(t, nullptr) << part;
    return t ? t->text : std::string();
  }
  GameCanvasController& Outcome() { return *Find(kCanvas)->GetComponent<GameCanvasController>(); }
  Timer_and_Cargo_Counter& Counter() { return *Find("Load")->GetComponent<Timer_and_Cargo_Counter>(); }
  engine::Object* Truck() { return Find("Truck"); }

  // Moves a body to a place at once, as a hard knock would.
  void Put(engine::Object* o, Vec3 at) {
    auto* rb = o->GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr) << o->name();
    rb->WakeUp();
    o->transform().SetPosition(at);
    rb->SetVelocity(Vec3(0, 0, 0));
  }
  void IntoFinish(engine::Object* o) { Put(o, Vec3(0, 1.5f, 60)); }
  void IntoWater(engine::Object* o) { Put(o, Vec3(30, 1.0f, 20)); }
  // Finishes with one crate thrown over the line; the other seven, on board, are the full load,
  // so the percentage is 100 unless `fullLoad` says otherwise.
  void FinishWithCrate(float fullLoad = 7) {
    Counter().TrigersOnStart = fullLoad;
    IntoFinish(Find("Load/Crate8"));
  }
  // Lets the next interstitial be asked for at once, whatever cooldown the last one left.
  static void EndAdCooldown() { Interaction::SetTimer(Ads::m_timerName, 0); }
  // Every crate off the truck, on the ground well away from it.
  void DropAllCargo() {
    for (int i = 1; i <= 8; ++i) Put(Find("Load/Crate" + std::to_string(i)), Vec3(-20.0f - 2.0f * i, 0.3f, -10));
  }
  void Run(double seconds) { world().RunSeconds(seconds); }

  // A fresh level finished with one crate thrown over the line (as FinishWithCrate, with the same
  // `fullLoad`) and run on until its finish menu is up.
  void LoadAndFinish(float fullLoad = 7) {
    Load();
    Run(2.5);
    FinishWithCrate(fullLoad);
    Run(1.5);
    ASSERT_TRUE(Shown("FinishMenu"));
  }
  // A fresh level failed, by a time-out (`timeOut`) or by all its cargo lost, and run on until its
  // fail screen is up.
  void LoadAndFail(bool timeOut) {
    Load();
    Run(2.5);
    if (timeOut) GameSystem::Timer = 0.1f;
    else DropAllCargo();
    Run(2.6);
    ASSERT_TRUE(Shown("FailScreen"));
  }

  int EventCount(const std::string& name, const std::string& key = "", const std::string& value = "") {
    int n = 0;
    for (auto& e : Events(name))
      if (key.empty() || (e["parameters"].contains(key) && e["parameters"][key] == value)) ++n;
    return n;
  }
  int InterstitialAsks(const std::string& placement) {
    int n = 0;
    for (auto& e : Events("video_ads_available"))
      if (e["parameters"]["ad_type"] == "interstitial" && e["parameters"]["placement"] == placement) ++n;
    return n;
  }
};

}  // namespace outcome_test
