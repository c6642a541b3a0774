// The garage as a player meets it: the real "Garage" scene, its buttons tapped where they are on
// screen, the keyboard's browsing, the unlock, the advertisement coins, and the ways out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/vehicle/vehicle_setup.h"
#include "game/garage/car_lock.h"
#include "game/garage/car_prefab_changer.h"
#include "game/garage/truck_model.h"
#include "game/session/game_system.h"
#include "game/vehicle/axis_car_controller.h"
#include "garage_fixture.h"

namespace garage_test {
namespace {

// Plays the garage through taps and queued keys, then reads the outcome from the saved data, the
// statics of CarLock and GameSystem, and the state and text of scene objects. The usual test
// stores a truck number, coins and locks, opens the scene, acts, and lets frames or seconds pass
// before it checks. Store comes first because it leaves the active scene and relocks trucks 2 to
// 7, so a test's own lock flags go in after it. Several tests go on into a level, where
// CarPrefabChanger builds a truck from the same stored number.
class Garage : public GarageFixture {};

// Going past an end takes the keyboard, as the button is hidden there and could not be tapped.
// From 6, three pushes right reach 7 and then stay there twice; from 2, three pushes left reach 1
// and stay.
TEST_F(Garage, BrowsingClampsAtTheEndsAndHidesTheButtonThatWouldLeaveTheRoster) {
  struct Case {
    const char* what;
    int from;
    const char* press;  // a button tapped, or "right"/"left" on the keyboard
    int presses;
    int to;
    bool prevShown, nextShown;
  };
  for (const Case& c : {Case{"next from 1", 1, "Canvas/Next", 1, 2, true, true},
                        Case{"next up to the last", 5, "Canvas/Next", 2, 7, true, false},
                        Case{"previous down to the first", 3, "Canvas/Prev", 2, 1, false, true},
                        Case{"keyboard past the last", 6, "right", 3, 7, true, false},
                        Case{"keyboard before the first", 2, "left", 3, 1, false, true}}) {
    SCOPED_TRACE(c.what);
    Store(c.from, 0);
    OpenGarage();
    for (int i = 0; i < c.presses; ++i) {
      if (std::string(c.press) == "right" || std::string(c.press) == "left") {
        const auto key = std::string(c.press) == "right" ? engine::KeyCode::RightArrow : engine::KeyCode::LeftArrow;
        engine::Input::QueueKey(key, true);
        world().RunFrames(3);  // held: one truck per push, however long the key is held
        engine::Input::QueueKey(key, false);
        world().RunFrames(2);
      } else {
        Tap(c.press);
      }
    }
    world().RunSeconds(0.6);  // the keyboard leaves the refresh to the screen's half-second update
    EXPECT_EQ(SaveData::CarNum(), c.to);
    // The number exists twice, in the saved data and in CarLock's static; a clamp applied to just
    // one of them would show here.
    EXPECT_EQ(CarLock::carNum, c.to);
    EXPECT_EQ(Shown("Canvas/Prev"), c.prevShown);
    EXPECT_EQ(Shown("Canvas/Next"), c.nextShown);
    EXPECT_TRUE(Shown("Trucks/Truck" + std::to_string(c.to))) << "the browsed truck stands on the platform";
    for (int n = 1; n <= 7; ++n)
      if (n != c.to) {
        EXPECT_FALSE(Shown("Trucks/Truck" + std::to_string(n))) << n;
      }
  }
}

TEST_F(Garage, ALockedTruckShowsItsPriceAndUnlocksOnceTheCoinsSuffice) {
  // Store leaves truck 3 locked, and 999 is one coin below the price, so the edge is tested from
  // both sides: 999 refuses, 1000 further down buys.
  Store(3, 999);
  StartAds();  // the services the entry scene starts, analytics among them
  OpenGarage();
  EXPECT_TRUE(Shown("Canvas/LockIcon"));
  EXPECT_TRUE(Shown("Canvas/LockIcon/UnlockText"));
  EXPECT_FALSE(Shown("Canvas/Unlock")) << "999 coins do not buy a truck of 1000";
  EXPECT_FALSE(Shown("Canvas/Select"));
  EXPECT_EQ(world().Find("Canvas/LockIcon/UnlockText")->GetComponent<engine::ui::Text>()->text,
            "YOU NEED 1000 ₵ TO UNLOCK THIS CAR");
  EXPECT_EQ(world().Find("Canvas/Info/Earn")->GetComponent<engine::ui::Text>()->text, "YOU CAN EARN 150 ₵ PER MISSION");

  SaveData::SetCoins(1000);  // earned elsewhere: the screen catches up within half a second
  // Just over the half second, so a slower refresh fails the test.
  world().RunSeconds(0.55);
  EXPECT_TRUE(Shown("Canvas/Unlock"));

  Tap("Canvas/Unlock");
  // The price is taken in full, 1000 - 1000 = 0, and a lock flag of 0 means unlocked. The checks
  // come straight after the tap's two frames, with no wait for the half-second refresh.
  EXPECT_EQ(SaveData::Coins(), 0);
  EXPECT_EQ(SaveData::GetCarLock(3), 0);
  EXPECT_FALSE(Shown("Canvas/LockIcon"));
  EXPECT_FALSE(Shown("Canvas/Unlock"));
  EXPECT_TRUE(Shown("Canvas/Select"));
  EXPECT_EQ(world().Find("Canvas/Coins/CoinsAmount")->GetComponent<engine::ui::Text>()->text, "0");
  const auto unlocks = Events("car_unlock");
  ASSERT_EQ(unlocks.size(), 1u);
  EXPECT_EQ(unlocks[0]["parameters"]["car_num"], 3);
}

// The unlock button's own binding fired whether it shows or not (a double tap, Enter on a hidden
// button, the automation driver): only a locked truck the balance covers is bought.
TEST_F(Garage, UnlockBuysOnlyALockedTruckTheBalanceCovers) {
  struct Case {
    const char* what;
    bool locked;
    int coins;
    bool bought;
    const char* logLine;
  };
  StartAds();  // analytics among the entry scene's services, to see what a purchase reports
  for (const Case& c : {Case{"locked, short", true, 999, false, "the balance is 999; nothing bought"},
                        Case{"locked, enough", true, 1300, true, nullptr},
                        Case{"unlocked, short", false, 10, false, "is already unlocked; nothing bought"},
                        Case{"unlocked, enough", false, 5000, false, "is already unlocked; nothing bought"}}) {
    SCOPED_TRACE(c.what);
    Store(3, c.coins);
    if (!c.locked) SaveData::SetCarLock(3, 0);
    OpenGarage();
    const size_t unlocksBefore = Events("car_unlock").size();
    engine::Log::ClearCaptured();
    auto* unlock = world().Find("Canvas/Unlock")->GetComponent<engine::ui::Button>();
    ASSERT_NE(unlock, nullptr);
    unlock->Click();
    unlock->Click();  // the second tap of a double tap
    world().RunFrames(2);
    EXPECT_EQ(SaveData::GetCarLock(3), c.locked && !c.bought ? 1 : 0);
    EXPECT_EQ(SaveData::Coins(), c.bought ? c.coins - 1000 : c.coins) << "never below zero, never charged twice";
    EXPECT_EQ(engine::Prefs::GetInt("Coins", -1), SaveData::Coins()) << "the store holds what the screen shows";
    EXPECT_EQ(Events("car_unlock").size() - unlocksBefore, c.bought ? 1u : 0u);
    EXPECT_EQ(world().Find("Canvas/Coins/CoinsAmount")->GetComponent<engine::ui::Text>()->text,
              std::to_string(SaveData::Coins()));
    if (c.logLine) {
      EXPECT_EQ(CountLines(c.logLine), 2) << "one line for each refused tap";
    } else {
      EXPECT_EQ(CountLines("is already unlocked; nothing bought"), 1) << "the double tap's second half buys nothing";
    }
  }
}

TEST_F(Garage, ATruckWithoutAStoredLockFlagCountsAsUnlocked) {
  Store(5, 0);
  // Store has just written a flag for truck 5, so the key is deleted to get the absent case. With
  // 0 coins, Select can show only because the truck counts as owned.
  engine::Prefs::DeleteKey(SaveData::CarLockKey(5));
  OpenGarage();
  EXPECT_FALSE(Shown("Canvas/LockIcon"));
  EXPECT_TRUE(Shown("Canvas/Select"));
  EXPECT_FALSE(Shown("Canvas/Unlock"));
}

TEST_F(Garage, OnlyACompletedAdvertisementPaysAndItPaysExactlyOneHundred) {
  struct Case {
    outside::AdViewer viewer;
    int gained;
  };
  // Both start from 40 coins: the completed view ends at 40 + 100 = 140, the skipped one stays at
  // 40.
  for (const Case& c : {Case{outside::AdViewer::Completed, 100}, Case{outside::AdViewer::Skipped, 0}}) {
    SCOPED_TRACE(outside::ToString(c.viewer));
    Store(2, 40);
    StartAds();
    OpenGarage();
    ASSERT_TRUE(world().Find("Canvas/AdsButton")->GetComponent<engine::ui::Button>()->interactable);
    EXPECT_TRUE(Shown("Canvas/AdsButton/AdsInfo"));
    EXPECT_FALSE(Shown("Canvas/AdsButton/NoInternet"));
    Sdk().simulation().viewer = c.viewer;
    Tap("Canvas/AdsButton");
    // A simulated view lasts 3 seconds and the SDK's latency is 0.2, so 6 seconds leave time for
    // the reward and for the coin label.
    Advance(6);
    EXPECT_EQ(SaveData::Coins(), 40 + c.gained);
    EXPECT_EQ(world().Find("Canvas/Coins/CoinsAmount")->GetComponent<engine::ui::Text>()->text,
              std::to_string(40 + c.gained));
  }
}

TEST_F(Garage, WithNoAdvertisementToShowTheButtonIsOffAndTheNoticeShows) {
  // Set before StartAds, because a request made while the ads start would otherwise be filled at
  // SetUp's rate of 1.
  Sdk().simulation().fillRate = 0;
  Store(1, 0);
  StartAds();
  OpenGarage();
  EXPECT_FALSE(world().Find("Canvas/AdsButton")->GetComponent<engine::ui::Button>()->interactable);
  EXPECT_FALSE(Shown("Canvas/AdsButton/AdsInfo"));
  EXPECT_TRUE(Shown("Canvas/AdsButton/NoInternet"));
  EXPECT_EQ(world().Find("Canvas/AdsButton/NoInternet")->GetComponent<engine::ui::Text>()->text, "NO INTERNET");
  // The tap lands where the disabled button lies; the 5 seconds outlast a 3-second view, so a
  // reward paid after all would show in the coins.
  Tap("Canvas/AdsButton");
  Advance(5);
  EXPECT_EQ(SaveData::Coins(), 0);
}

TEST_F(Garage, TheTipsShowUnlessATruckHasJustBeenUnlocked) {
  Store(1, 0);
  OpenGarage();
  EXPECT_TRUE(Shown("Canvas/Tips"));
  EXPECT_FALSE(Shown("Canvas/UnlockedPanel"));
  // Set while the scene is open: one frame has to swap the tips for the panel, so reading the flag
  // just once at load would not do.
  GameSystem::NewCarUnlocked = 1;
  world().Frame();
  EXPECT_FALSE(Shown("Canvas/Tips"));
  EXPECT_TRUE(Shown("Canvas/UnlockedPanel"));
}

// Browsing stores the shown truck at once, locked or not; whichever way the garage is left, the
// levels get the last unlocked truck the player had on show.
TEST_F(Garage, LeavingWithALockedTruckOnShowBringsBackTheLastUnlockedOne) {
  struct Case {
    const char* how;
    bool unlockTwo;  // truck 2 bought earlier, so it is the last unlocked one browsed past
    int expected;
  };
  // The trucks browsed are 1, 2 and 3. With 2 locked, the last owned one passed is 1; with 2 owned
  // it is 2, although the player never selected it.
  for (const Case& c : {Case{"back", false, 1}, Case{"escape", false, 1}, Case{"scene change", false, 1},
                        Case{"back", true, 2}, Case{"escape", true, 2}}) {
    SCOPED_TRACE(std::string(c.how) + (c.unlockTwo ? ", truck 2 owned" : ""));
    Store(1, 0);
    if (c.unlockTwo) SaveData::SetCarLock(2, 0);
    OpenGarage();
    Tap("Canvas/Next");
    Tap("Canvas/Next");
    ASSERT_EQ(SaveData::CarNum(), 3) << "browsing stores the locked truck on show";
    if (std::string(c.how) == "back") {
      Tap("Canvas/Back");
    } else if (std::string(c.how) == "escape") {
      engine::Input::QueueKey(engine::KeyCode::Escape, true);
      world().Frame();
      engine::Input::QueueKey(engine::KeyCode::Escape, false);
      world().Frame();
    } else {
      // Leaves without a button or a key, so the rule has to hang on leaving the scene and not on
      // the Back button's handler.
      world().LoadScene("Level_1");
      world().Frame();
    }
    world().RunFrames(2);
    // Menus load through the loading scene: wait for where the player is going.
    for (int i = 0; i < 600 && world().activeScene()->name() == "Loading"; ++i) world().Frame();
    ASSERT_NE(world().activeScene(), nullptr);
    EXPECT_NE(world().activeScene()->name(), "Garage");
    EXPECT_EQ(SaveData::CarNum(), c.expected);
    // A level started now builds that truck.
    ASSERT_TRUE(world().LoadSceneNow("Level_2"));
    world().RunFrames(3);
    ASSERT_NE(world().Find("CarSpawn"), nullptr);
    auto* changer = world().Find("CarSpawn")->GetComponent<CarPrefabChanger>();
    ASSERT_NE(changer, nullptr);
    ASSERT_NE(changer->truck(), nullptr);
    EXPECT_EQ(changer->truck()->GetComponent<AxisCarController>()->setupFile,
              "trucks/" + std::to_string(c.expected) + ".json");
  }
}

// Whatever put the number in the store, the level builds the stored truck only when it is bought.
TEST_F(Garage, ALevelBuildsTheStoredTruckOnlyWhenItIsUnlocked) {
  struct Case {
    int carNum;
    int lockFlag;  // stored "CarUnlocked_" + carNum; -1 leaves it absent
    int expected;
  };
  // Truck 3 with flag 0 is built as stored; with flag 1, truck 1 takes its place. An absent flag
  // counts as unlocked, so 5 stays 5, and truck 1 drives even when its own flag says locked.
  for (const Case& c : {Case{3, 0, 3}, Case{3, 1, 1}, Case{7, 1, 1}, Case{7, 0, 7}, Case{5, -1, 5}, Case{1, 1, 1}}) {
    SCOPED_TRACE("truck " + std::to_string(c.carNum) + ", lock flag " + std::to_string(c.lockFlag));
    Store(c.carNum, 0);
    if (c.lockFlag >= 0) SaveData::SetCarLock(c.carNum, c.lockFlag);
    else engine::Prefs::DeleteKey(SaveData::CarLockKey(c.carNum));
    engine::Log::ClearCaptured();
    ASSERT_TRUE(world().LoadSceneNow("Level_1"));
    world().RunFrames(3);
    auto* changer = world().Find("CarSpawn")->GetComponent<CarPrefabChanger>();
    ASSERT_NE(changer->truck(), nullptr);
    EXPECT_EQ(changer->carNum(), c.expected);
    EXPECT_EQ(changer->truck()->GetComponent<AxisCarController>()->setupFile,
              "trucks/" + std::to_string(c.expected) + ".json");
    // A match adds 1 as a bool, so this counts lines. After three frames there must be exactly one
    // if truck 1 replaced another, and none otherwise; stored 1 with flag 1 gives none, as 1 was
    // asked for.
    int lines = 0;
    for (const auto& l : engine::Log::Captured())
      lines += l.find("is a locked truck; truck 1 drives") != std::string::npos;
    EXPECT_EQ(lines, c.expected != c.carNum ? 1 : 0);
  }
}

TEST_F(Garage, SelectTakesAnUnlockedTruckOnToTheDifficultyChoice) {
  Store(1, 0);
  SaveData::SetCarLock(4, 0);
  OpenGarage();
  // From 1 to 4 by way of 2 and 3, which are still locked: a lock does not stop the browsing.
  for (int i = 0; i < 3; ++i) Tap("Canvas/Next");
  ASSERT_TRUE(Shown("Canvas/Select"));
  Tap("Canvas/Select");
  // The next menu arrives through the loading scene, so it is awaited; the limit of 600 frames
  // keeps a failed change from hanging the test.
  for (int i = 0; i < 600 && world().activeScene()->name() != "Difficult"; ++i) world().Frame();
  EXPECT_EQ(world().activeScene()->name(), "Difficult");
  EXPECT_EQ(SaveData::CarNum(), 4);
}

// What the garage stores is what the level builds: each truck with its own data file and model.
TEST_F(Garage, ALevelBuildsTheStoredTruckWithItsOwnData) {
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    Store(n, 0);
    // Store locks trucks 2 to 7, and a level puts truck 1 in place of a locked one, so without
    // this line those six passes would fail.
    SaveData::SetCarLock(n, 0);
    ASSERT_TRUE(world().LoadSceneNow("Level_1"));
    world().RunFrames(3);
    ASSERT_NE(world().Find("CarSpawn"), nullptr);
    auto* changer = world().Find("CarSpawn")->GetComponent<CarPrefabChanger>();
    ASSERT_NE(changer, nullptr);
    ASSERT_NE(changer->truck(), nullptr);
    EXPECT_EQ(changer->carNum(), n);
    auto* controller = changer->truck()->GetComponent<AxisCarController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->setupFile, "trucks/" + std::to_string(n) + ".json");
    auto* model = changer->truck()->GetComponent<TruckModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->dressed());
    EXPECT_EQ(model->model, "meshes/truck" + std::to_string(n) + "/model.json");
  }
}

TEST_F(Garage, AStoredTruckOutsideTheRosterShowsTruckOneWithOneLogLine) {
  // Just below and just above the roster of 1 to 7, a negative number, and one far off.
  for (int stored : {0, 8, -3, 99}) {
    SCOPED_TRACE(stored);
    Store(1, 0);
    SaveData::SetCarNum(stored);
    engine::Log::ClearCaptured();
    OpenGarage();
    world().RunSeconds(1.2);  // several refreshes: still one line
    EXPECT_EQ(SaveData::CarNum(), 1);
    EXPECT_EQ(CarLock::carNum, 1);
    EXPECT_TRUE(Shown("Trucks/Truck1"));
    EXPECT_EQ(CountLines("is not in the roster"), 1);
  }
}

TEST_F(Garage, WithNoTruckStoredYetTheFreeTruckStandsOnThePlatform) {
  Store(1, 0);
  // An absent number is a different case from a stored 0, which the test above covers.
  engine::Prefs::DeleteKey("CarNum");
  OpenGarage();
  EXPECT_TRUE(Shown("Trucks/Truck1"));
  EXPECT_EQ(CarLock::carNum, 1);
  EXPECT_TRUE(Shown("Canvas/Select"));
}

TEST_F(Garage, TheLampButtonSwitchesTheShownTrucksHeadlamps) {
  Store(2, 0);
  SaveData::SetCarLock(2, 0);
  OpenGarage();
  auto* image = world().Find("Canvas/LightsPanel/Lights")->GetComponent<engine::ui::Image>();
  EXPECT_FALSE(Shown("Trucks/Truck2/HeadLight"));
  EXPECT_EQ(image->sprite, "ui/headlight_off.png");
  Tap("Canvas/LightsPanel/Lights");
  EXPECT_TRUE(GameSystem::CarLightOn);
  EXPECT_TRUE(Shown("Trucks/Truck2/HeadLight"));
  EXPECT_EQ(image->sprite, "ui/headlight_on.png");
  Tap("Canvas/LightsPanel/Lights");
  EXPECT_FALSE(GameSystem::CarLightOn);
  EXPECT_FALSE(Shown("Trucks/Truck2/HeadLight"));
}

// The level's lights button wears the same lamp pictures, on a dark backing that takes the tap.
TEST_F(Garage, TheLevelsLightsButtonShowsTheLampLitOrDark) {
  ASSERT_TRUE(world().LoadSceneNow("Level_1"));
  world().RunFrames(3);
  const std::string button = "LevelCommon/Canvas/UI/LightsButton";
  auto* lamp = world().Find(button + "/Lamp")->GetComponent<engine::ui::Image>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_FALSE(GameSystem::CarLightOn);
  EXPECT_EQ(lamp->sprite, "ui/headlight_off.png");
  // The value is the state expected after the tap: from dark, the first tap gives lit and the
  // second dark again.
  for (bool on : {true, false}) {
    Tap(button);
    EXPECT_EQ(GameSystem::CarLightOn, on);
    EXPECT_EQ(lamp->sprite, on ? "ui/headlight_on.png" : "ui/headlight_off.png");
  }
  // A level started with the lights on shows the lit lamp from its first frame.
  GameSystem::CarLightOn = true;
  ASSERT_TRUE(world().LoadSceneNow("Level_1"));
  world().RunFrames(2);
  // Looked up again, because loading the level anew replaces its objects and the earlier lamp
  // pointer no longer holds.
  EXPECT_EQ(world().Find(button + "/Lamp")->GetComponent<engine::ui::Image>()->sprite, "ui/headlight_on.png");
}

// A keyboard or pad player: the arrows browse, Enter buys what can be bought and takes what is owned.
TEST_F(Garage, EnterBuysTheShownTruckAndThenTakesIt) {
  Store(1, 1000);
  OpenGarage();
  // One frame down and one frame up, so that two calls are two presses: the first buys, the second
  // selects.
  auto enter = [&] {
    engine::Input::QueueKey(engine::KeyCode::Return, true);
    world().Frame();
    engine::Input::QueueKey(engine::KeyCode::Return, false);
    world().Frame();
  };
  for (int i = 0; i < 2; ++i) {
    engine::Input::QueueKey(engine::KeyCode::RightArrow, true);
    world().RunFrames(2);
    engine::Input::QueueKey(engine::KeyCode::RightArrow, false);
    world().RunFrames(2);
  }
  world().RunSeconds(0.6);
  ASSERT_EQ(CarLock::carNum, 3);
  ASSERT_TRUE(Shown("Canvas/Unlock"));
  enter();
  EXPECT_EQ(SaveData::GetCarLock(3), 0);
  EXPECT_EQ(SaveData::Coins(), 0);
  EXPECT_TRUE(Shown("Canvas/Select"));
  enter();
  for (int i = 0; i < 600 && world().activeScene()->name() != "Difficult"; ++i) world().Frame();
  EXPECT_EQ(world().activeScene()->name(), "Difficult");
  EXPECT_EQ(SaveData::CarNum(), 3);
}

// Back from a finished level, the finish flag is still up: no truck on the platform sounds its horn.
TEST_F(Garage, TheTrucksOnShowKeepTheirHornsQuietAfterALevelWasFinished) {
  Store(1, 0);
  for (int n = 1; n <= 7; ++n) SaveData::SetCarLock(n, 0);
  // Raised before the scene opens, so the horns meet the flag from their first frame, as on the
  // way back from a level.
  GameSystem::FinishCrossedGS = 1;
  OpenGarage();
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    if (n > 1) Tap("Canvas/Next");
    world().RunFrames(3);
    auto* horn = world().Find("Trucks/Truck" + std::to_string(n) + "/Horn")->GetComponent<engine::AudioSource>();
    ASSERT_NE(horn, nullptr);
    EXPECT_FALSE(horn->isPlaying());
  }
}

TEST_F(Garage, EachTrucksFiguresComeFromItsDataFile) {
  Store(1, 0);
  OpenGarage();
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    // The number is stored directly, without a tap, and two frames have to be enough for the
    // figures to follow.
    SaveData::SetCarNum(n);
    world().RunFrames(2);
    const std::string shown = world().Find("Canvas/Info/Figures")->GetComponent<engine::ui::Text>()->text;
    engine::vehicle::VehicleSetup setup;
    std::string error;
    ASSERT_TRUE(engine::vehicle::VehicleSetup::Load("trucks/" + std::to_string(n) + ".json", setup, error)) << error;
    char power[32];
    // Rounded to whole kilowatts, so 209.6 gives "210 kW"; the speed below is cut off instead, so
    // 89.9 gives "89 KM/H". The search is for these exact strings, so the screen's number formats
    // must stay in step.
    std::snprintf(power, sizeof power, "%.0f kW", setup.PeakPowerKw());
    EXPECT_NE(shown.find(power), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::to_string(static_cast<int>(setup.topSpeedKmh)) + " KM/H"), std::string::npos) << shown;
    char bed[32];
    // One decimal for both sides: a bed of 4.2 by 2.1 is looked for as "4.2 x 2.1 m".
    std::snprintf(bed, sizeof bed, "%.1f x %.1f m", setup.bed.length, setup.bed.width);
    EXPECT_NE(shown.find(bed), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace garage_test

namespace garage_test {
namespace {

// The garage where it is drawn (no window opened): the balance counts to a new sum.
class DrawnGarage : public GarageFixture {
 protected:
  DrawnGarage() { drawn_ = true; }
};

TEST_F(DrawnGarage, AWatchedAdvertisementsCoinsCountUpOnTheBalance) {
  Store(2, 40);
  StartAds();
  OpenGarage();
  auto* label = world().Find("Canvas/Coins/CoinsAmount")->GetComponent<engine::ui::Text>();
  ASSERT_EQ(label->text, "40");
  Tap("Canvas/AdsButton");
  std::set<std::string> seen;
  RunFor(6, [&] { seen.insert(label->text); });
  EXPECT_EQ(SaveData::Coins(), 140);
  EXPECT_EQ(label->text, "140");
  int between = 0;
  for (const std::string& s : seen) between += std::stoi(s) > 40 && std::stoi(s) < 140;
  EXPECT_GE(between, 5) << "the balance jumps instead of counting";
}

}  // namespace
}  // namespace garage_test
