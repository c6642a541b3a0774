// The menu and garage cameras: the look-at family's target choice, wheel zoom and the field of
// view given back; the garage's orbit and pinch through real finger events on the real scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/cameras/menu_cameras.h"
#include "game/garage/car_lock.h"
#include "garage_fixture.h"

namespace garage_test {
namespace {

using engine::PointerEvent;
using engine::Vec2;
using engine::Vec3;

class MenuCameras : public testsupport::WorldFixture {
 protected:
  // Loads a fresh scene on each call, so cam is looked up again and pointers from an earlier rig
  // must not be kept. The component text goes straight into the list after the camera and has to
  // be one complete JSON object. The camera has no position of its own in the scene; from the
  // origin the two targets lie about 34 degrees to the left and 40 to the right, too far apart to
  // be mistaken for each other.
  void Rig(const std::string& component, float fov = 50) {
    LoadScene("Menu", R"({"objects": [
      {"name": "Targets1", "position": [-20, 0, 30]}, {"name": "Targets2", "position": [25, 0, 30]},
      {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": )" +
                          std::to_string(fov) + "}, " + component + "]}]}");
    cam = world().Find("Cam");
  }
  Vec3 Facing() const { return cam->transform().forward(); }
  engine::Object* cam = nullptr;
};

TEST_F(MenuCameras, TheDifficultyCameraFramesTheHardViewOnlyForDifficultyTwo) {
  struct Case {
    int difficult;
    const char* framed;
  };
  // Only 2 picks the second target. The values 0 and 3 show that anything else tried here falls
  // back to the first one.
  for (const Case& c : {Case{2, "Targets2"}, Case{1, "Targets1"}, Case{0, "Targets1"}, Case{3, "Targets1"}}) {
    SCOPED_TRACE(c.difficult);
    engine::Prefs::SetInt("Difficult", c.difficult);
    Rig(R"({"type": "ObjMenuSmoothLookAt", "Targets1": "Targets1", "Targets2": "Targets2", "moveSpeed": 0})");
    world().RunSeconds(3);
    EXPECT_EQ(cam->GetComponent<ObjMenuSmoothLookAt>()->target()->name(), c.framed);
    // The direction is worked out from where the camera stands now, and a dot product above 0.999
    // means it faces within about 2.6 degrees of it.
    const Vec3 want = glm::normalize(world().Find(c.framed)->transform().position() - cam->transform().position());
    EXPECT_GT(glm::dot(Facing(), want), 0.999f);
  }
}

TEST_F(MenuCameras, TheWheelZoomsTheLookAtCameraWithinItsBoundsAndDisablingGivesTheFovBack) {
  Rig(R"({"type": "CamSmoothLookAtLevelMenu", "target": "Targets1", "moveSpeed": 0})", 50);
  world().Frame();
  auto* look = cam->GetComponent<CamSmoothLookAtLevelMenu>();
  auto* camera = cam->GetComponent<engine::Camera>();
  // Thirty frames of three notches are meant to run well past the upper bound, so the wanted value
  // must stop exactly at maxFov. The way back takes sixty frames because it starts from that bound
  // and has to cross the whole range.
  for (int i = 0; i < 30; ++i) {
    engine::Input::QueueMouseWheel(Vec2(0, -3));  // towards the player: wider
    world().Frame();
  }
  // The wanted field of view is compared exactly but the camera's own only closely, after three
  // seconds to catch up with it.
  world().RunSeconds(3);
  EXPECT_FLOAT_EQ(look->wantedFov(), look->maxFov);
  EXPECT_NEAR(camera->fieldOfView, look->maxFov, 0.05f);
  for (int i = 0; i < 60; ++i) {
    engine::Input::QueueMouseWheel(Vec2(0, 3));
    world().Frame();
  }
  world().RunSeconds(3);
  EXPECT_FLOAT_EQ(look->wantedFov(), look->minFov);
  EXPECT_NEAR(camera->fieldOfView, look->minFov, 0.05f);
  // The 50 expected after this is the value given to Rig(), not either bound the zoom has been to.
  look->SetEnabled(false);
  world().Frame();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50) << "the field of view it started with";
}

TEST_F(MenuCameras, PinchZoomStepsByItsSpeedPerTickBetweenMaxInAndMaxOut) {
  struct Case {
    float notches;  // per frame
    int ticks;
    float fov;
  };
  // Each notch changes the field of view by the speed of 1, and scrolling up narrows it. From 60,
  // five notches down give 65 and forty would give 100 but stop at maxOut, 80; five up give 55 and
  // forty up would give 20 but stop at maxIn, 40. The value is compared right after the last
  // frame, with no time for easing.
  for (const Case& c : {Case{-1, 5, 65}, Case{-1, 40, 80}, Case{1, 5, 55}, Case{1, 40, 40}, Case{0, 10, 60}}) {
    SCOPED_TRACE(std::to_string(c.notches) + " x " + std::to_string(c.ticks));
    Rig(R"({"type": "PinchZoom", "speed": 1, "maxIn": 40, "maxOut": 80})", 60);
    world().Frame();
    for (int i = 0; i < c.ticks; ++i) {
      engine::Input::QueueMouseWheel(Vec2(0, c.notches));
      world().Frame();
    }
    EXPECT_FLOAT_EQ(cam->GetComponent<engine::Camera>()->fieldOfView, c.fov);
  }
}

TEST_F(MenuCameras, TheRigRidesOnItsTarget) {
  LoadScene("Rig", R"({"objects": [{"name": "Target", "position": [3, 1, -2], "rotation": [0, 40, 0]},
    {"name": "Rig", "components": [{"type": "OrbitCamMoveforTarget", "Target": "Target"}]}]})");
  world().Frame();
  world().Find("Target")->transform().SetPosition(Vec3(5, 2, 7));
  world().Frame();
  EXPECT_NEAR(glm::length(world().Find("Rig")->transform().position() - Vec3(5, 2, 7)), 0, 1e-4f);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is dropped
  // before comparing.
  EXPECT_GT(
      std::fabs(glm::dot(world().Find("Rig")->transform().rotation(), world().Find("Target")->transform().rotation())),
      0.9999f);
}

// The difficulty screen itself: its menu camera turns to the hard stretch when hard is stored and
// back to the easy one when the player switches.
TEST_F(MenuCameras, TheDifficultyScreenFramesTheStretchOfTheStoredDifficulty) {
  // Stored before the screen loads, so the first pass checks what the screen picks on loading. The
  // passes for 1 and 2 after it check that a running camera follows the stored value both ways.
  engine::Prefs::SetInt("Difficult", 2);
  ASSERT_TRUE(world().LoadSceneNow("Difficult"));
  for (int difficult : {2, 1, 2}) {
    SCOPED_TRACE(difficult);
    engine::Prefs::SetInt("Difficult", difficult);  // as the screen's switch stores it
    world().RunSeconds(3);
    engine::Object* camera = world().Find("MenuCamera");
    ASSERT_NE(camera, nullptr);
    auto* look = camera->GetComponent<ObjMenuSmoothLookAt>();
    ASSERT_NE(look, nullptr);
    const char* framed = difficult == 2 ? "Targets2" : "Targets1";
    ASSERT_NE(look->target(), nullptr);
    EXPECT_EQ(look->target()->name(), framed);
    const Vec3 want = glm::normalize(world().Find(framed)->transform().position() - camera->transform().position());
    // Looser than the test on the bare rig: 0.995 allows a little under 6 degrees.
    EXPECT_GT(glm::dot(camera->transform().forward(), want), 0.995f);
  }
}

// ---- the garage's gestures, on the real scene ----

class GarageGestures : public GarageFixture {
 protected:
  // The stored state has to be in place before the garage opens. The second of running afterwards
  // lets the view come to rest, so that later changes come from the gestures.
  void SetUp() override {
    GarageFixture::SetUp();
    Store(1, 0);
    OpenGarage();
    // The view's slow walk round an untouched truck has a test of its own.
    world().Find("Garage")->GetComponent<GarageShowcase>()->idleTurnSpeed = 0;
    world().RunSeconds(1);
    pivot = world().Find("CameraRig/HoriPivot/VertPivot");
    camera = world().Find("CameraRig/HoriPivot/VertPivot/GarageCamera")->GetComponent<engine::Camera>();
    ASSERT_NE(pivot, nullptr);
    ASSERT_NE(camera, nullptr);
  }
  // One finger down at `from`, held, then moved by `step` per frame for `frames` frames.
  void Drag(int id, Vec2 from, Vec2 step, int frames) {
    // Positions are absolute, so each step is added to the last point: twenty steps of (12, 0)
    // from (640, 300) end at (880, 300). The finger rests for five frames before it moves, and
    // thirty frames follow the release so that callers measure a settled view.
    Finger(id, PointerEvent::Kind::Down, from);
    world().RunFrames(5);
    Vec2 at = from;
    for (int i = 0; i < frames; ++i) {
      at += step;
      Finger(id, PointerEvent::Kind::Move, at);
      world().Frame();
    }
    Finger(id, PointerEvent::Kind::Up, at);
    world().RunFrames(30);
  }
  engine::Quat Turn() const { return pivot->transform().rotation(); }
  engine::Object* pivot = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(GarageGestures, ADragOnTheOpenScreenOrbitsTheTruck) {
  struct Case {
    const char* what;
    Vec2 step;
    bool turns, tilts;
  };
  for (const Case& c : {Case{"sideways", {12, 0}, true, false}, Case{"upwards", {0, -10}, false, true}}) {
    SCOPED_TRACE(c.what);
    const engine::Quat before = Turn();
    const float tiltBefore = pivot->GetComponent<VertPivot>()->rotationY;
    const Vec3 camBefore = camera->transform().position();
    Drag(1, {640, 300}, c.step, 20);  // the middle of the screen, over the truck
    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubling. Rounding can push it just above 1, where acos gives NaN, so it is capped
    // first.
    const float turned = std::acos(std::min(1.0f, std::fabs(glm::dot(before, Turn())))) * 2 * engine::math::kRad2Deg;
    EXPECT_GT(turned, 5.0f);
    // Compared as an equality so it works both ways: the upward drag must change the tilt by more
    // than 1, and the sideways drag must not.
    EXPECT_EQ(std::fabs(pivot->GetComponent<VertPivot>()->rotationY - tiltBefore) > 1, c.tilts);
    EXPECT_GT(glm::length(camera->transform().position() - camBefore), 0.3f) << "the camera moved round the truck";
  }
}

TEST_F(GarageGestures, FingersMovingApartZoomInAndTogetherZoomOut) {
  const float start = camera->fieldOfView;
  // Both fingers start 200 pixels apart and each moves stepApart per frame for twenty frames. With
  // 6 the gap grows to 440. With -6 they pass each other in the seventeenth frame and end 40
  // apart, still much closer than they began.
  auto pinch = [&](float stepApart) {
    Finger(1, PointerEvent::Kind::Down, {540, 320});
    Finger(2, PointerEvent::Kind::Down, {740, 320});
    world().RunFrames(2);
    Vec2 a{540, 320}, b{740, 320};
    for (int i = 0; i < 20; ++i) {
      a.x -= stepApart;
      b.x += stepApart;
      Finger(1, PointerEvent::Kind::Move, a);
      Finger(2, PointerEvent::Kind::Move, b);
      world().Frame();
    }
    Finger(1, PointerEvent::Kind::Up, a);
    Finger(2, PointerEvent::Kind::Up, b);
    world().RunFrames(2);
  };
  pinch(6);
  const float zoomedIn = camera->fieldOfView;
  EXPECT_LT(zoomedIn, start - 5);
  EXPECT_GE(zoomedIn, 40.0f) << "no closer than maxIn";
  // Runs from the zoomed-in view the first pinch left, so it is measured against zoomedIn and not
  // against start.
  pinch(-6);
  EXPECT_GT(camera->fieldOfView, zoomedIn + 5);
}

TEST_F(GarageGestures, ATouchThatBeganOnAButtonNeitherOrbitsNorZooms) {
  const engine::Quat before = Turn();
  const float fov = camera->fieldOfView;
  const int car = SaveData::CarNum();
  // Begun on the select button and dragged off it across the truck.
  Drag(1, Centre("Canvas/Select"), {-20, -8}, 25);
  // The limit of 0.99999 on the half-angle cosine allows a turn of about half a degree.
  EXPECT_GT(std::fabs(glm::dot(before, Turn())), 0.99999f) << "no orbit from the select button";
  // Two fingers that began on the back and select buttons, spread apart.
  Finger(1, PointerEvent::Kind::Down, Centre("Canvas/Back"));
  Finger(2, PointerEvent::Kind::Down, Centre("Canvas/Select"));
  world().RunFrames(4);
  Finger(1, PointerEvent::Kind::Move, Centre("Canvas/Back") + Vec2(-10, 0));
  Finger(2, PointerEvent::Kind::Move, Centre("Canvas/Select") + Vec2(10, 0));
  world().Frame();
  // The fingers slide down off their buttons while moving apart sideways by one pixel each per
  // frame. The last pass, i = 9, ends at offsets (-19, 130) and (19, 130), where they are then
  // lifted.
  for (int i = 0; i < 10; ++i) {
    Finger(1, PointerEvent::Kind::Move, Centre("Canvas/Back") + Vec2(-10.0f - i, 40.0f + 10 * i));
    Finger(2, PointerEvent::Kind::Move, Centre("Canvas/Select") + Vec2(10.0f + i, 40.0f + 10 * i));
    world().Frame();
  }
  Finger(1, PointerEvent::Kind::Up, Centre("Canvas/Back") + Vec2(-19, 130));
  Finger(2, PointerEvent::Kind::Up, Centre("Canvas/Select") + Vec2(19, 130));
  world().RunFrames(30);
  EXPECT_GT(std::fabs(glm::dot(before, Turn())), 0.99999f) << "no orbit";
  EXPECT_FLOAT_EQ(camera->fieldOfView, fov) << "no zoom";
  EXPECT_EQ(SaveData::CarNum(), car) << "dragged off, the buttons did not click either";
}

TEST_F(GarageGestures, LeftAloneTheViewWalksSlowlyRoundTheTruckAndATouchHoldsIt) {
  auto* showcase = world().Find("Garage")->GetComponent<GarageShowcase>();
  // Turns the slow walk, switched off in SetUp, back on for this test.
  showcase->idleTurnSpeed = 6;
  const Vec3 start = camera->transform().position();
  // SetUp has already run a second with no touch, so stopping 1.5 seconds short leaves at most
  // half a second of waiting. The five seconds after that go well past the idle time.
  world().RunSeconds(showcase->idleSeconds - 1.5f);
  EXPECT_LT(glm::length(camera->transform().position() - start), 0.05f) << "still before the idle time";
  world().RunSeconds(5);
  const Vec3 walked = camera->transform().position();
  EXPECT_GT(glm::length(walked - start), 1.0f) << "the view walks round";
  // An unchanged distance to the target tells a walk round the truck from a drift away from it.
  const Vec3 target = world().Find("CameraTarget")->transform().position();
  EXPECT_NEAR(glm::length(walked - target), glm::length(start - target), 0.1f) << "at the same distance";
  Finger(1, PointerEvent::Kind::Down, {640, 300});
  world().Frame();
  // Taken one frame after the press, so the movement before the touch took effect is not counted.
  const Vec3 held = camera->transform().position();
  world().RunSeconds(2);
  EXPECT_LT(glm::length(camera->transform().position() - held), 0.02f) << "a finger on the screen holds the view";
  Finger(1, PointerEvent::Kind::Up, {640, 300});
  world().Frame();
}

}  // namespace
}  // namespace garage_test
