/*
 * Checks how one shared number, GameSystem::CamNumGS, decides which of three camera objects is
 * active. The button, the C key and CameraChanger write that number, and CameraCheck acts on it
 * during a world frame, switching the objects on and off. A test therefore changes the number by
 * one of these routes or directly, runs at least one frame, and compares the active set as a short
 * string.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "game/cameras/camera_switching.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace {

// Three camera objects, a CameraCheck switching them, and whatever else a case adds to the rig.
std::string SceneWith(const std::string& extraComponents) {
  // The extra components are pasted straight after CameraCheck in its JSON array, so a non-empty
  // argument has to begin with a comma.
  return R"({"objects": [
    {"name": "Cam1", "components": [{"type": "Camera"}]},
    {"name": "Cam2", "components": [{"type": "Camera"}]},
    {"name": "Cam3", "components": [{"type": "Camera"}]},
    {"name": "Rig", "components": [
      {"type": "CameraCheck", "Cam1": "Cam1", "Cam2": "Cam2", "Cam3": "Cam3",
       "Camera1": "Cam1", "Camera2": "Cam2", "Camera3": "Cam3"})" +
         extraComponents + R"(]}]})";
}

class CameraSwitching : public testsupport::WorldFixture {
 protected:
  // Which cameras are on, as "1--", "-2-", ...
  std::string Live() {
    // The character at index 3 of "Cam2" is its digit, so camera 2 alone gives "-2-".
    std::string s;
    for (const char* n : {"Cam1", "Cam2", "Cam3"}) s += world().Find(n)->activeSelf() ? n[3] : '-';
    return s;
  }
  // Press and release get a frame each, so the key is up again before the next tap and that tap
  // counts as a new press.
  void TapC() {
    engine::Input::QueueKey(engine::KeyCode::C, true);
    world().Frame();
    engine::Input::QueueKey(engine::KeyCode::C, false);
    world().Frame();
  }
  CameraSwitchButton* Button() { return world().Find("Rig")->GetComponent<CameraSwitchButton>(); }
};

TEST_F(CameraSwitching, TheButtonCyclesOneCameraAtATimeAndThreePressesComeBackToTheFirst) {
  GameSystem::CamNumGS = 3;  // left over from the previous level
  LoadScene("Cams", SceneWith(R"(, {"type": "CameraSwitchButton"})"));
  world().Frame();
  EXPECT_EQ(GameSystem::CamNumGS, 1) << "every level starts on camera 1";
  EXPECT_EQ(Live(), "1--");
  for (const char* expected : {"-2-", "--3", "1--"}) {
    Button()->NextCamera();
    world().Frame();
    EXPECT_EQ(Live(), expected);
  }
}

TEST_F(CameraSwitching, KeyCSwitchesOncePerPressNotPerHeldFrame) {
  LoadScene("Cams", SceneWith(R"(, {"type": "CameraSwitchButton"})"));
  world().Frame();
  engine::Input::QueueKey(engine::KeyCode::C, true);
  world().RunFrames(10);
  EXPECT_EQ(GameSystem::CamNumGS, 2);
  EXPECT_EQ(Live(), "-2-");
  engine::Input::QueueKey(engine::KeyCode::C, false);
  world().Frame();
  TapC();
  EXPECT_EQ(Live(), "--3");
  TapC();
  EXPECT_EQ(Live(), "1--");
}

TEST_F(CameraSwitching, AFixedCameraSceneOverwritesTheButtonByTheNextTick) {
  LoadScene("Cams", SceneWith(R"(, {"type": "CameraSwitchButton"}, {"type": "CameraChanger", "CamNum": 3})"));
  world().RunFrames(2);  // the first tick still sees the button's 1
  EXPECT_EQ(Live(), "--3");
  Button()->NextCamera();  // 3 -> 1 for a moment
  world().Frame();
  TapC();
  EXPECT_EQ(GameSystem::CamNumGS, 3);
  EXPECT_EQ(Live(), "--3");
}

TEST_F(CameraSwitching, NumbersOutsideOneToThreeSwitchNothingUntilAValidOneArrives) {
  LoadScene("Cams", SceneWith(""));
  // No button or changer is on this rig, so the number stays as set here. All three cameras remain
  // on as the scene loaded them, because an invalid number switches nothing off either.
  for (int number : {0, 4, -1, 7}) {
    GameSystem::CamNumGS = number;
    world().RunFrames(3);
    EXPECT_EQ(Live(), "123") << "CamNumGS " << number;
  }
  GameSystem::CamNumGS = 2;
  world().Frame();
  EXPECT_EQ(Live(), "-2-");
  EXPECT_EQ(world().Find("Rig")->GetComponent<CameraCheck>()->CurrentCamera, 2);
}

TEST_F(CameraSwitching, ACameraSwitchedOnByOtherMeansStaysOnUntilTheNumberChanges) {
  LoadScene("Cams", SceneWith(""));
  GameSystem::CamNumGS = 1;
  world().Frame();
  // Cam3 is turned on behind CameraCheck's back while the number stays 1. It survives three
  // frames, so the cameras are set on a change of number and not every frame; the change to 2 then
  // clears both 1 and 3.
  world().Find("Cam3")->SetActive(true);
  world().RunFrames(3);
  EXPECT_EQ(Live(), "1-3");
  GameSystem::CamNumGS = 2;
  world().Frame();
  EXPECT_EQ(Live(), "-2-");
}

}  // namespace
