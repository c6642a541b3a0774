// The rest of the shared level: the chosen truck in the level, the readouts, the control schemes
// and the pause, on the outcome range headless on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/automation.h"
#include "engine/core/time.h"
#include "engine/input/controls.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_setup.h"
#include "game/cameras/chase_cameras.h"
#include "game/core/level_readouts.h"
#include "game/core/pause_menu.h"
#include "game/garage/car_prefab_changer.h"
#include "game/vehicle/control_schemes.h"
#include "outcome_level.h"

namespace outcome_test {
namespace {

// ---- the truck ----

class ChosenTruck : public OutcomeLevel, public ::testing::WithParamInterface<int> {};

TEST_P(ChosenTruck, DrivesWithThatTrucksDataWithTheLoadOnItsBed) {
  const int carNum = GetParam();
  // The choice is stored before Load(), because the truck is picked while the level comes up.
  engine::Prefs::SetInt("CarNum", carNum);
  Load();
  engine::Object* truck = Truck();
  auto* controller = truck->GetComponent<engine::vehicle::VehicleController>();
  ASSERT_NE(controller, nullptr);
  const std::string file = "trucks/" + std::to_string(carNum) + ".json";
  EXPECT_EQ(controller->setupFile, file);
  // The expected values are read from the same data file, so retuning a truck does not break this
  // test; what it checks is that the controller and the body use that file.
  engine::vehicle::VehicleSetup setup;
  std::string error;
  ASSERT_TRUE(engine::vehicle::VehicleSetup::Load(file, setup, error)) << error;
  EXPECT_NEAR(truck->GetComponent<engine::Rigidbody>()->mass(), setup.mass, 1e-3);
  // This would also catch the scene's own truck being left standing beside the chosen one.
  EXPECT_EQ(world().FindObjectsOfType<engine::vehicle::VehicleController>().size(), 1u) << "one truck only";
  // The load stands on this truck's bed and is counted there once it has settled.
  const Vec3 bed = truck->transform().TransformPoint(setup.bed.floor);
  // Measured before any time has run, so the load must be placed at the height of this truck's bed
  // rather than fall onto it. The beds may differ from truck to truck.
  EXPECT_NEAR(Find("Load")->transform().position().y, bed.y, 0.05);
  Run(3);
  // Eight is the full load: with two crates taken away the cargo readout shows 6 / 8 = 75%.
  EXPECT_FLOAT_EQ(Counter().TrigerArraySumm, 8) << "truck " << carNum;
  EXPECT_FLOAT_EQ(GameSystem::trigerCountPercentageGS, 100);
  // The cameras follow it and the driver's view sits in its cab.
  EXPECT_EQ(Find("LevelCommon/CameraRig/Cam1")->GetComponent<CamSmoothFollow>()->target, truck);
  EXPECT_EQ(Find("LevelCommon/CameraRig/Cam3")->GetComponent<SmoothFollowCS>()->target, truck);
  EXPECT_NE(Find("Truck/DriverPivot/Cam2"), nullptr);
}

// The end of Range is excluded, so this runs trucks 1 to 7.
INSTANTIATE_TEST_SUITE_P(EveryTruck, ChosenTruck, ::testing::Range(1, 8));

class NoSuchTruck : public OutcomeLevel, public ::testing::WithParamInterface<int> {};

TEST_P(NoSuchTruck, GivesTruckOneWithOneLogLine) {
  // The parameter 0 stands for a player with no stored choice, so the key is removed instead of
  // being set to 0.
  if (GetParam() == 0) engine::Prefs::DeleteKey("CarNum");
  else engine::Prefs::SetInt("CarNum", GetParam());
  // Earlier lines are dropped so that the count below covers this load alone.
  engine::Log::ClearCaptured();
  Load();
  EXPECT_EQ(Truck()->GetComponent<engine::vehicle::VehicleController>()->setupFile, "trucks/1.json");
  EXPECT_EQ(CountLines("is no truck (1 to 7); truck 1 drives"), 1);
}

// No choice, the first number past the last truck, one further out and a negative one.
INSTANTIATE_TEST_SUITE_P(Stored, NoSuchTruck, ::testing::Values(0, 8, 10, -3));

// Checks the mapping alone, without loading a level. The edge lies between 7, which stays 7, and
// 8, which becomes 1.
TEST(TruckFor, KeepsTrucksAndSendsEverythingElseToTruckOne) {
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(CarPrefabChanger::TruckFor(n), n);
  for (int n : {0, 8, 11, -1}) EXPECT_EQ(CarPrefabChanger::TruckFor(n), 1) << n;
}

// ---- readouts ----

// What a readout shows for a value: the one check of every readout, each with its table of cases.
template <typename Value, std::string (*Format)(Value)> class ReadoutText
    : public ::testing::TestWithParam<std::pair<Value, const char*>> {
 protected:
  // The base class depends on the template parameters, so GetParam has to be reached through
  // this->. Format returns a std::string, so the comparison is of the text and not of pointers.
  void ExpectShown() { EXPECT_EQ(Format(this->GetParam().first), this->GetParam().second); }
};

using Clock = ReadoutText<int, &DisplayTimerPlayerPref::Format>;
// For example 125 seconds are 2 whole minutes and 5 seconds, shown as 02:05. The cases 59 and 60
// stand on either side of the step to the next minute.
TEST_P(Clock, ShowsMinutesAndSecondsWithLeadingZeros) { ExpectShown(); }
constexpr std::pair<int, const char*> kClockCases[] = {{300, "05:00"}, {125, "02:05"}, {9, "00:09"}, {600, "10:00"},
                                                       {0, "00:00"},   {59, "00:59"},  {60, "01:00"}};
INSTANTIATE_TEST_SUITE_P(Cases, Clock, ::testing::ValuesIn(kClockCases));

using CargoReadout = ReadoutText<float, &DisplayCargoText::Format>;
// A tie goes to the even neighbour: 86.5 gives 86 and 87.5 gives 88. Rounding halves up would show
// 87% and, for 0.5, 1%.
TEST_P(CargoReadout, RoundsHalvesToEven) { ExpectShown(); }
constexpr std::pair<float, const char*> kCargoCases[] = {
    {100, "100%"}, {0.5f, "0%"}, {87.5f, "88%"}, {86.5f, "86%"}, {99.9f, "100%"}};
INSTANTIATE_TEST_SUITE_P(Cases, CargoReadout, ::testing::ValuesIn(kCargoCases));

class Readouts : public OutcomeLevel {};

TEST_F(Readouts, TheCanvasShowsTheClockAndTheCargo) {
  Load();
  EXPECT_EQ(Label("UI/TimerPanel/TimerText"), "05:00");
  EXPECT_EQ(Label("UI/CargoPanel/CargoText"), "100%");
  // The cargo needs this time to settle on the bed before crates are taken away, or the count
  // could still be changing.
  Run(2.5);
  // The crates go to x = -22 and x = -24, away from the truck and apart from each other, so that
  // neither is counted and they do not collide.
  for (int i = 1; i <= 2; ++i) Put(Find("Load/Crate" + std::to_string(i)), Vec3(-20.0f - 2.0f * i, 0.3f, -10));
  Run(1);
  // Six of the eight crates remain, and 6 / 8 is 75%.
  EXPECT_EQ(Label("UI/CargoPanel/CargoText"), "75%");
  // About 3.5 s have run from 300, which leaves roughly 296.5; 4 * 60 + 56 = 296 gives the text.
  EXPECT_EQ(Label("UI/TimerPanel/TimerText"), "04:56");
}

// A finish that earns no star shows none: three stars over a reward of nothing, with the next level
// left locked, would tell the player the opposite of what happened.
TEST_F(Readouts, AFinishWithNoStarsShowsNoStars) {
  Load();
  Run(2.5);
  FinishWithCrate(7);
  Run(0.2);
  // Set after the finish has begun and before the menu appears. Even with all eight crates
  // delivered the share would be 8 / 1000 = 0.8%.
  Counter().TrigersOnStart = 1000;  // below 5 %: no star
  Run(1.2);
  // The menu must really be up, since hidden stars in a hidden menu would prove nothing.
  ASSERT_TRUE(Shown("FinishMenu"));
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 0);
  EXPECT_FALSE(Shown("FinishMenu/Panel/FinishStars/Win3"));
  EXPECT_FALSE(Shown("FinishMenu/Panel/FinishStars/Win2"));
  EXPECT_FALSE(Shown("FinishMenu/Panel/FinishStars/Win1"));
}

TEST_F(Readouts, TheDelayedObjectShowsAfterThreeSecondsAndNeverWhilePaused) {
  Load();
  EXPECT_FALSE(Shown("Controll/CameraButton"));
  // 2.8 s and then 3.1 s in total bracket the delay of three seconds from both sides.
  Run(2.8);
  EXPECT_FALSE(Shown("Controll/CameraButton"));
  Run(0.3);
  EXPECT_TRUE(Shown("Controll/CameraButton"));

  RestartWorld();
  Load();
  // The pause comes before any of the delay has run. Five seconds would be more than enough to
  // show the button, so the delay has to follow game time, which the pause stops.
  Find(kCanvas)->GetComponent<PauseMenu>()->Pause();
  Run(5);
  EXPECT_FALSE(Shown("Controll/CameraButton"));
}

// ---- control schemes in a level ----

// Stores the control choices as the settings screens do; a control type of -1 stores none of
// them, as for a level opened directly.
void StoreControls(int controlType, int autoTransmission, int autoRevers) {
  for (const auto& [key, value] :
       {std::pair{"ControlType", controlType}, {"AutoTransmission", autoTransmission}, {"AutoRevers", autoRevers}}) {
    // The control type decides for all three keys, whatever the other two arguments hold.
    if (controlType >= 0) engine::Prefs::SetInt(key, value);
    else engine::Prefs::DeleteKey(key);
  }
}

// One row gives the stored choices and what the level must make of them. The applied values are
// the session copies in GameSystem, which may differ from the stored ones: the wheel row stores a
// transmission of 0 and applies 1.
struct SchemeCase {
  int controlType, autoTransmission, autoRevers;  // -1: nothing stored (a level opened directly)
  bool buttons, tilt, wheel, gears, directions;
  const char* event;  // the control-type event's value, or empty for none
  int appliedTransmission, appliedRevers;
};

class Scheme : public OutcomeLevel, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(Scheme, ShowsTheChosenControlsAndGearButtons) {
  const SchemeCase& c = GetParam();
  const bool stored = c.controlType >= 0;
  StoreControls(c.controlType, c.autoTransmission, c.autoRevers);
  Load();
  // The five flags are checked whether true or false, so a scheme that shows its own controls but
  // leaves another's visible fails as well.
  EXPECT_EQ(Shown("Controll/ButtonControl"), c.buttons);
  EXPECT_EQ(Shown("Controll/AccControl"), c.tilt);
  EXPECT_EQ(Shown("Controll/SteeringWheelControl"), c.wheel);
  EXPECT_EQ(Shown("Controll/GearsButtons"), c.gears);
  EXPECT_EQ(Shown("Controll/GearsDirectionsButtons"), c.directions);
  EXPECT_EQ(GameSystem::AutoTransmission, c.appliedTransmission);
  EXPECT_EQ(GameSystem::AutoRevers, c.appliedRevers);
  if (stored) {
    // With the buttons and a stored 0 the session uses 1, but the preference has to stay 0, so
    // that a return to tilt finds the player's manual gearbox again.
    EXPECT_EQ(engine::Prefs::GetInt("AutoTransmission"), c.autoTransmission) << "the stored choice is left alone";
  }
  // An empty string begins with its terminating zero, so this is false for rows that expect no
  // event at all.
  if (*c.event) {
    EXPECT_EQ(EventCount("contol_type", "contolType", c.event), 1);
  } else {
    EXPECT_EQ(EventCount("contol_type"), 0);
  }
}

// Tilt (2) is the one scheme here that honours the stored options. A manual gearbox shows the gear
// buttons whatever the reverse option says, an automatic one with manual reverse shows the
// direction buttons, and with both automatic neither is shown. Buttons (1) and wheel (3) force
// both options to 1. A stored 0 shows no controls and sends no event, while nothing stored behaves
// like the buttons.
INSTANTIATE_TEST_SUITE_P(Cases, Scheme,
                         ::testing::Values(SchemeCase{1, 0, 0, true, false, false, false, false, "buttons", 1, 1},
                                           SchemeCase{3, 0, 1, false, false, true, false, false, "wheel", 1, 1},
                                           SchemeCase{2, 0, 0, false, true, false, true, false, "accelerator", 0, 0},
                                           SchemeCase{2, 1, 0, false, true, false, false, true, "accelerator", 1, 0},
                                           SchemeCase{2, 0, 1, false, true, false, true, false, "accelerator", 0, 1},
                                           SchemeCase{2, 1, 1, false, true, false, false, false, "accelerator", 1, 1},
                                           SchemeCase{0, 0, 0, false, false, false, false, false, "", 1, 1},
                                           SchemeCase{-1, -1, -1, true, false, false, false, false, "buttons", 1, 1}));

// A touch control, at rest, held and let go, keeps its dark face and its caption readable: no
// opaque white block where the button was.
struct TouchCase {
  const char* path;  // below the level canvas
  int controlType, autoTransmission, autoRevers;
};

class TouchControlLook : public OutcomeLevel, public ::testing::WithParamInterface<TouchCase> {
 protected:
  // Sends a command through the automation handlers, so a press takes the same way as one from an
  // outside driver. An error in the answer fails the test without ending it, and the message shows
  // both request and answer.
  engine::Json Cmd(const engine::Json& request) {
    const auto* handler = engine::AutomationCommands::Find(request.value("cmd", ""));
    if (!handler) return {};
    engine::Json answer = (*handler)(world(), request);
    EXPECT_FALSE(answer.contains("error")) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  // The strongest white any picture inside the control puts over its face: colour alpha times the
  // alpha of the groups above it, for pictures that are near white.
  float WhiteCover(engine::Object* control) {
    // Starts at 0, which is also the result for a control without near-white pictures. A white
    // picture of alpha 0.6 under a group of alpha 0.5 covers 0.6 * 0.5 = 0.3. The largest single
    // value counts; overlapping pictures are not added up.
    float cover = 0;
    for (auto* image : control->GetComponentsInChildren<engine::ui::Image>(true)) {
      const engine::Color c = image->color;
      // One channel below 0.9 is enough to leave a picture out, so dark faces and clearly tinted
      // pictures do not count.
      if (c.r < 0.9f || c.g < 0.9f || c.b < 0.9f) continue;
      float alpha = c.a;
      // The walk starts at the picture's own object and goes on past the control to the root,
      // because a group anywhere above fades the picture as well.
      for (engine::Object* o = &image->object(); o;
           o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        if (auto* group = o->GetComponent<engine::ui::CanvasGroup>()) alpha *= group->alpha;
      cover = std::max(cover, alpha);
    }
    return cover;
  }
};

TEST_P(TouchControlLook, StaysReadableAfterBeingHeld) {
  const TouchCase& c = GetParam();
  StoreControls(c.controlType, c.autoTransmission, c.autoRevers);
  Load();
  Run(0.5);
  const std::string path = std::string(kCanvas) + "/" + c.path;
  engine::Object* control = Find(path);
  ASSERT_NE(control, nullptr) << path;
  // The stored choices of the row have to bring this control up. A hidden control would pass the
  // colour checks without showing anything to the player.
  ASSERT_TRUE(control->activeInHierarchy()) << path;
  // Taken before the press and compared after the release, so a tint that stays behind is noticed.
  const engine::Color face = control->GetComponent<engine::ui::Image>()->color;
  EXPECT_LT(WhiteCover(control), 0.5f) << "at rest";
  Cmd({{"cmd", "press"}, {"path", path}});
  // The queued press needs frames to reach the control and for its look to follow before it is
  // measured.
  world().Frame();
  world().Frame();
  EXPECT_LT(WhiteCover(control), 0.5f) << "held";
  Cmd({{"cmd", "release"}, {"path", path}});
  world().Frame();
  world().Frame();
  EXPECT_EQ(control->GetComponent<engine::ui::Image>()->color, face);
  EXPECT_LT(WhiteCover(control), 0.5f) << "released";
}

// Each control is paired with choices that show it: the gear buttons need tilt with a manual
// gearbox (2, 0, 0), the direction buttons tilt with an automatic gearbox and manual reverse (2,
// 1, 0).
INSTANTIATE_TEST_SUITE_P(Controls, TouchControlLook,
                         ::testing::Values(TouchCase{"Controll/Pedals/Throttle", 1, 1, 1},
                                           TouchCase{"Controll/Pedals/Brake", 1, 1, 1},
                                           TouchCase{"Controll/ButtonControl/SteerLeft", 1, 1, 1},
                                           TouchCase{"Controll/ButtonControl/SteerRight", 1, 1, 1},
                                           TouchCase{"Controll/GearsButtons/GearUp", 2, 0, 0},
                                           TouchCase{"Controll/GearsButtons/GearDown", 2, 0, 0},
                                           TouchCase{"Controll/GearsDirectionsButtons/Forward", 2, 1, 0},
                                           TouchCase{"Controll/GearsDirectionsButtons/Backward", 2, 1, 0}));

// A plain test on the parameterised fixture: it has no parameter, so GetParam() must not be called
// here.
TEST_F(Scheme, SwitchingTheGearboxDuringALevelSwapsTheGearButtonsAtTheNextTick) {
  engine::Prefs::SetInt("ControlType", 2);
  engine::Prefs::SetInt("AutoTransmission", 0);
  engine::Prefs::SetInt("AutoRevers", 0);
  Load();
  ASSERT_TRUE(Shown("Controll/GearsButtons"));
  // This object belongs to no scene, so the switch can reach the level through shared state alone.
  // Reverse stays manual, which is why the direction buttons replace the gear buttons instead of
  // both disappearing.
  ChangeAutoTransmission().AutoTransmissionEnable();
  world().Frame();
  EXPECT_FALSE(Shown("Controll/GearsButtons"));
  EXPECT_TRUE(Shown("Controll/GearsDirectionsButtons"));
  EXPECT_EQ(engine::Prefs::GetInt("AutoTransmission"), 1);
}

// ---- the settings-screen components ----

class SettingsScreen : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The components name their targets by object name, so each name used has to exist in this
    // scene. All the components sit on Switcher, which is not a target itself, so hiding a target
    // does not stop them from running.
    LoadScene("Options", R"({"objects": [
      {"name": "Switcher", "components": [{"type": "ControlRoundSwitcher"}, {"type": "GearSettingResetter"},
        {"type": "ControlCheckerChanger", "Buttons": "Buttons", "Accelerometer": "Tilt", "SteeringWheel": "Wheel",
         "SteerSensitivitySlider": "Slider", "SensitivityText": "SliderText"},
        {"type": "AutoTransmissionChanger", "AutoTransmissionOn": "AtOn", "AutoTransmissionOff": "AtOff"},
        {"type": "AutoReversChanger", "AutoReversOn": "ArOn", "AutoReversOff": "ArOff"},
        {"type": "HideRevesTransButtonsInOptions", "Revers": "Revers", "Transmission": "Transmission"}]},
      {"name": "Buttons"}, {"name": "Tilt"}, {"name": "Wheel"}, {"name": "Slider"}, {"name": "SliderText"},
      {"name": "AtOn"}, {"name": "AtOff"}, {"name": "ArOn"}, {"name": "ArOff"}, {"name": "Revers"}, {"name": "Transmission"}
    ]})");
    // Points into the world of this test and is valid as long as that scene stays loaded.
    switcher = world().Find("Switcher")->GetComponent<ControlRoundSwitcher>();
  }
  // The object's own flag is enough, since the objects of this scene have no parents that could
  // hide them.
  bool Shown(const char* name) { return world().Find(name)->activeSelf(); }
  ControlRoundSwitcher* switcher = nullptr;
};

TEST_F(SettingsScreen, NextAndPreviousWrapRoundTheThreeSchemes) {
  struct Step {
    int from;
    bool next;
    int to;
  };
  // The ring runs 1, 2, 3 and back to 1. Values outside it enter at an end: from 0, next gives 1
  // and previous gives 3, and from 7, next gives 1. Each step stores its own start, so the steps
  // do not depend on each other.
  for (const Step s : {Step{3, true, 1}, Step{1, false, 3}, Step{1, true, 2}, Step{2, false, 1}, Step{0, true, 1},
                       Step{0, false, 3}, Step{7, true, 1}}) {
    engine::Prefs::SetInt("ControlType", s.from);
    if (s.next) switcher->NextControl();
    else switcher->PrevControl();
    EXPECT_EQ(engine::Prefs::GetInt("ControlType"), s.to) << s.from << (s.next ? " next" : " previous");
    // The session copy has to follow at once, without a frame in between.
    EXPECT_EQ(GameSystem::ControlType, s.to);
  }
}

TEST_F(SettingsScreen, ShowsTheSchemeAndTheOptionsAndKeepsThemOnOutsideTilt) {
  engine::Prefs::SetInt("ControlType", 2);
  engine::Prefs::SetInt("AutoTransmission", 0);
  engine::Prefs::SetInt("AutoRevers", 1);
  // The display follows the stored values in a frame; nothing was called to announce the change.
  world().Frame();
  EXPECT_TRUE(Shown("Tilt"));
  EXPECT_TRUE(Shown("Slider"));
  EXPECT_FALSE(Shown("Buttons"));
  EXPECT_FALSE(Shown("AtOn"));
  EXPECT_TRUE(Shown("AtOff"));
  EXPECT_TRUE(Shown("ArOn"));
  EXPECT_TRUE(Shown("Revers"));
  EXPECT_FALSE(Shown("Transmission"));
  // The stored 0 has to survive the frame, since tilt is the scheme in which the choice counts.
  EXPECT_EQ(engine::Prefs::GetInt("AutoTransmission"), 0) << "a manual gearbox stays in the tilt scheme";

  switcher->NextControl();  // to the wheel
  world().Frame();
  EXPECT_TRUE(Shown("Wheel"));
  EXPECT_TRUE(Shown("Slider"));
  EXPECT_FALSE(Shown("Tilt"));
  EXPECT_FALSE(Shown("Revers"));
  EXPECT_FALSE(Shown("Transmission"));
  // Leaving tilt rewrites the stored gearbox from 0 to 1 on this screen. That differs from a
  // level, where the session copy alone is forced and the preference stays.
  EXPECT_EQ(engine::Prefs::GetInt("AutoTransmission"), 1);
  EXPECT_EQ(engine::Prefs::GetInt("AutoRevers"), 1);

  switcher->NextControl();  // to the buttons
  world().Frame();
  EXPECT_TRUE(Shown("Buttons"));
  // Tilt and wheel share the sensitivity slider; the buttons have no use for it, so it goes
  // together with its text.
  EXPECT_FALSE(Shown("Slider"));
  EXPECT_FALSE(Shown("SliderText"));
}

TEST_F(SettingsScreen, TheOptionButtonsStoreAndSetTheSessionCopy) {
  // Used without a scene or a frame, so both the preference and the session copy have to be
  // written within the call itself. The default of -1 tells a written 0 from a missing key.
  ChangeAutoRevers revers;
  revers.AutoReversDisable();
  EXPECT_EQ(engine::Prefs::GetInt("AutoRevers", -1), 0);
  EXPECT_EQ(GameSystem::AutoRevers, 0);
  revers.AutoReversEnable();
  EXPECT_EQ(engine::Prefs::GetInt("AutoRevers", -1), 1);
  EXPECT_EQ(GameSystem::AutoRevers, 1);
  ChangeAutoTransmission gearbox;
  gearbox.AutoTransmissionDisable();
  EXPECT_EQ(engine::Prefs::GetInt("AutoTransmission", -1), 0);
  EXPECT_EQ(GameSystem::AutoTransmission, 0);
}

// ---- pause ----

class Pause : public OutcomeLevel {
 protected:
  // Needs a loaded level, since the canvas is dereferenced unchecked. It is looked up at each
  // call, so no pointer is kept across a reload.
  PauseMenu& Menu() { return *Find(kCanvas)->GetComponent<PauseMenu>(); }
};

TEST_F(Pause, StandsTheClockAndThePhysicsStillUntilResumed) {
  Load();
  Run(2.5);
  // The truck rolling, so that a standing physics world shows.
  Truck()->GetComponent<engine::Rigidbody>()->SetVelocity(Vec3(0, 0, 5));
  Run(0.1);
  Menu().Pause();
  EXPECT_TRUE(Shown("PauseMenu"));
  EXPECT_FALSE(Shown("PauseButton"));
  // Clock and position are read after the pause has begun, so what passed before it does not
  // count.
  const float timer = GameSystem::Timer;
  const Vec3 at = Truck()->transform().position();
  Run(3);
  EXPECT_FLOAT_EQ(GameSystem::Timer, timer);
  // At a speed of 5, three seconds of running physics would move the truck by up to 15, far beyond
  // this tolerance.
  EXPECT_NEAR((Truck()->transform().position() - at).z, 0, 1e-4);
  Menu().Resume();
  EXPECT_FALSE(Shown("PauseMenu"));
  Run(1);
  // One second has run since the resume; the 0.9 leaves room for the length of a frame.
  EXPECT_LT(GameSystem::Timer, timer - 0.9f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(Pause, TheEscapeKeyTogglesIt) {
  Load();
  Run(1);
  // Queued input is taken up in the next frame, hence a frame after each change. The key name has
  // to be a known one, as the result is dereferenced directly.
  engine::Input::QueueKey(*engine::KeyFromName("escape"), true);
  world().Frame();
  // The key has to be let go before the second press can count as new. The check after this frame
  // also shows that the release does not toggle the pause back.
  engine::Input::QueueKey(*engine::KeyFromName("escape"), false);
  world().Frame();
  EXPECT_TRUE(Menu().paused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0);
  engine::Input::QueueKey(*engine::KeyFromName("escape"), true);
  world().Frame();
  EXPECT_FALSE(Menu().paused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(Pause, TheGamepadsStartPausesAndItsBResumes) {
  Load();
  Run(1);
  // The pad has to be announced before its buttons are queued, and the same id, 3, ties the events
  // together.
  engine::Input::QueueGamepadAdded(3, "pad");
  world().Frame();
  // Press and release each get their own frame, so the game sees the button go down and come up
  // again.
  auto tap = [&](engine::GamepadButton button) {
    engine::Input::QueueGamepadButton(3, button, true);
    world().Frame();
    engine::Input::QueueGamepadButton(3, button, false);
    world().Frame();
  };
  tap(engine::GamepadButton::Start);
  ASSERT_TRUE(Menu().paused());
  tap(engine::GamepadButton::B);
  EXPECT_FALSE(Menu().paused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
  EXPECT_FALSE(Shown("PauseMenu"));
}

TEST_F(Pause, IsNotOfferedOnceTheAttemptIsOver) {
  Load();
  Run(2.5);
  FinishWithCrate();
  Run(1.5);
  // Calling the menu directly goes past the hidden button: Pause() itself has to refuse once the
  // attempt is over, and leave the time scale at 1.
  Menu().Pause();
  EXPECT_FALSE(Menu().paused());
  EXPECT_FALSE(Shown("PauseButton"));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(Pause, RestartFromThePauseReloadsTheLevelRunning) {
  Load();
  Run(1);
  Menu().Pause();
  Menu().Restart();
  // The reload takes place in the frame, not inside Restart().
  world().Frame();
  // The name is the same before and after, so it shows merely that the right level is active; the
  // restart flag is what tells that a restart was asked for.
  EXPECT_EQ(world().activeScene()->name(), kScene);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
  EXPECT_TRUE(GameSystem::IsLevelRestarted);
}

TEST_F(Pause, MainMenuGoesThroughTheLoadingScene) {
  Load();
  Run(1);
  Menu().Pause();
  Menu().MainMenu();
  world().Frame();
  // The target is left in shared state while the Loading scene becomes active, so one frame later
  // the main menu is named but not yet open.
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNameToLoad, "MainMenu");
  EXPECT_EQ(world().activeScene()->name(), "Loading");
  // The time scale is static and outlives the scene, so the 0 of the pause has to be undone or the
  // next scene would stand still.
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

// ---- keyboard and gamepad focus on the screens of the level ----

class ScreenFocus : public OutcomeLevel {
 protected:
  // A tap takes two frames, one for the press and one for the release. These frames count towards
  // the half second in which a new menu takes no press.
  void Tap(const char* key) {
    engine::Input::QueueKey(*engine::KeyFromName(key), true);
    world().Frame();
    engine::Input::QueueKey(*engine::KeyFromName(key), false);
    world().Frame();
  }
  // No focus gives an empty string, so tests can compare it like a path.
  std::string Focused() {
    engine::Object* o = engine::ui::UiSystem::Current()->selected();
    return o ? o->Path() : "";
  }
  // Gives the full path from the canvas down, in the form Path() returns for the focused object.
  static std::string Part(const std::string& part) { return std::string(kCanvas) + "/" + part; }
};

TEST_F(ScreenFocus, ArrowKeysWhileDrivingLeaveTheOnScreenControlsAlone) {
  Load();
  Run(1);
  for (const char* key : {"up", "down", "left", "right", "down"}) Tap(key);
  EXPECT_EQ(Focused(), "") << "the arrows drive the truck; no on-screen control takes the focus";
}

TEST_F(ScreenFocus, ThePauseMenuTakesTheFocusAndTheArrowsMoveThroughIt) {
  Load();
  Run(1);
  // A direction key used while driving must not select anything, or the menu might open with its
  // focus elsewhere than on Resume.
  Tap("left");  // steering before the pause
  Tap("escape");
  ASSERT_TRUE(Find(kCanvas)->GetComponent<PauseMenu>()->paused());
  EXPECT_EQ(Focused(), Part("PauseMenu/Panel/Resume"));
  Tap("down");
  EXPECT_EQ(Focused(), Part("PauseMenu/Panel/Restart"));
  Tap("down");
  EXPECT_EQ(Focused(), Part("PauseMenu/Panel/MainMenu"));
  // Two steps up undo the two steps down through the three entries.
  Tap("up");
  Tap("up");
  EXPECT_EQ(Focused(), Part("PauseMenu/Panel/Resume"));
  // A menu that has just come up in a level takes no press for half a second (the pad's A is
  // also the handbrake); Return here comes sooner than that.
  Tap("return");
  EXPECT_TRUE(Find(kCanvas)->GetComponent<PauseMenu>()->paused()) << "too soon after the menu came up";
  // Together with the frames of the taps before it, this carries the menu past its half second, so
  // the same key is now accepted.
  world().RunFrames(30);
  Tap("return");
  EXPECT_FALSE(Find(kCanvas)->GetComponent<PauseMenu>()->paused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(ScreenFocus, KeysPressedInThePauseMenuDoNotDriveTheTruck) {
  Load();
  Run(2.5);  // standing, in first gear, cargo settled
  auto* controller = Truck()->GetComponent<engine::vehicle::VehicleController>();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller->drivetrain(), nullptr);
  // The gear is the witness: a key that gets through to the truck during the pause would change
  // it.
  const int gear = controller->drivetrain()->currentGear();
  Tap("escape");
  // Down through the menu and back up, a shift key by mistake, the brake held a while.
  for (const char* key : {"down", "down", "up", "e", "q", "e"}) Tap(key);
  engine::Input::QueueKey(*engine::KeyFromName("down"), true);
  // Ninety frames are long enough for a held brake to take effect on a truck that is already
  // standing, for instance by engaging reverse.
  world().RunFrames(90);
  // Three shift presses went before, an odd number, so shifts in opposite directions could not
  // cancel out and hide a leak.
  EXPECT_EQ(controller->drivetrain()->currentGear(), gear);
  engine::Input::QueueKey(*engine::KeyFromName("down"), false);
  world().Frame();
  Tap("escape");
  ASSERT_FALSE(Find(kCanvas)->GetComponent<PauseMenu>()->paused());
  EXPECT_TRUE(controller->enabled()) << "the truck drives again after the pause";
  EXPECT_EQ(controller->drivetrain()->currentGear(), gear);
}

TEST_F(ScreenFocus, TheFinishMenuOpensOnThePlainNextAndEnterTakesIt) {
  // A fatal failure inside a helper ends the helper alone; this wrapper ends the test too, so
  // nothing below runs on a menu that never opened.
  ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
  EXPECT_EQ(Focused(), Part("FinishMenu/Panel/NextX1"));
  Tap("right");
  EXPECT_EQ(Focused(), Part("FinishMenu/Panel/NextX2"));
  // Back from the doubled reward to the plain one before Return, so 100 coins are expected, and
  // the level number moves on to 2.
  Tap("left");
  Tap("return");
  EXPECT_EQ(SaveData::Coins(), 100);
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNum, 2);
}

// A braking player's pad A (also the handbrake) does not take the reward the moment the finish
// menu comes up: the menu waits half a second for its first press.
TEST_F(ScreenFocus, APressAsTheFinishMenuComesUpIsNotTaken) {
  Load();
  Run(2.5);
  FinishWithCrate();
  // Running stops as soon as the menu is seen, so the tap that follows falls inside its half
  // second of waiting.
  ASSERT_TRUE(RunUntil([&] { return Shown("FinishMenu"); }, 3));
  // Coins are compared with this count, so the test does not depend on what the player owned
  // before.
  const int coins = SaveData::Coins();
  Tap("return");
  EXPECT_EQ(SaveData::Coins(), coins) << "pressed the moment the menu came up";
  EXPECT_TRUE(Shown("FinishMenu"));
  // Waits out the rest of the half second; the second Return shows that the first was ignored and
  // did not lock the menu.
  world().RunFrames(30);
  Tap("return");
  EXPECT_EQ(SaveData::Coins(), coins + 100);
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNum, 2);
}

// The fail screen opens on its way on: the continue when it is offered, the restart otherwise.
struct FailFocusCase {
  const char* what;
  bool timeOut;  // a time-out with a rewarded advertisement there; otherwise all cargo lost
  const char* focused;
};

// Builds on ScreenFocus for Focused() and Part(), and adds the table of cases.
class FailScreenFocus : public ScreenFocus, public ::testing::WithParamInterface<FailFocusCase> {};

TEST_P(FailScreenFocus, IsOnTheFirstButtonShown) {
  ASSERT_NO_FATAL_FAILURE(LoadAndFail(GetParam().timeOut));
  EXPECT_EQ(Focused(), Part(GetParam().focused));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailScreenFocus,
                         ::testing::Values(FailFocusCase{"TimeOut", true, "FailScreen/Panel/ContinueButton"},
                                           FailFocusCase{"CargoLost", false, "FailScreen/Panel/Restart"}),
                         [](const ::testing::TestParamInfo<FailFocusCase>& info) {
                           // The text becomes part of the test's name, so it has to be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.what);
                         });

// ---- the fail screen's buttons ----

// Restart alone stands in the middle of the panel; with the continue offer the two share the row.
struct FailRowCase {
  // restartX is the expected place of Restart from its anchor: 0 when it stands alone, -150 when
  // the continue stands at +150.
  const char* what;
  bool timeOut;
  float restartX;
};

class FailScreenRow : public OutcomeLevel, public ::testing::WithParamInterface<FailRowCase> {};

TEST_P(FailScreenRow, KeepsTheShownButtonsCentred) {
  ASSERT_NO_FATAL_FAILURE(LoadAndFail(GetParam().timeOut));
  // Reads the position relative to the anchor, which does not change with the size of the screen.
  auto x = [&](const char* part) {
    return Canvas(part)->GetComponent<engine::ui::RectTransform>()->anchoredPosition().x;
  };
  EXPECT_FLOAT_EQ(x("FailScreen/Panel/Restart"), GetParam().restartX);
  if (GetParam().timeOut) {
    ASSERT_TRUE(Shown("FailScreen/Panel/ContinueButton"));
    // The continue mirrors Restart, so the middle of the pair is (-150 + 150) / 2 = 0, the same
    // centre as for the single button.
    EXPECT_FLOAT_EQ(x("FailScreen/Panel/ContinueButton"), -GetParam().restartX);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailScreenRow,
                         ::testing::Values(FailRowCase{"RestartAndContinue", true, -150},
                                           FailRowCase{"RestartAlone", false, 0}),
                         [](const ::testing::TestParamInfo<FailRowCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace outcome_test
