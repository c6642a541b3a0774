// The rewards around play on the outcome range: the finish stars and the counted reward, the note
// for a lost piece, button sounds, the wheels' dust, in a world that would draw (no window is
// opened) and in a headless one, where none of it may run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/ambient/cargo_look.h"
#include "game/ambient/juice.h"
#include "game/ambient/wheel_spray.h"
#include "outcome/outcome_level.h"

namespace outcome_test {
namespace {

// The outcome range in a world that would draw. Tests on this fixture expect the effects; those on
// plain OutcomeLevel expect them to be absent.
class DrawnOutcomeLevel : public OutcomeLevel {
 protected:
  // Set in the constructor because gtest calls SetUp afterwards, so the flag is in place before
  // the base fixtures set themselves up.
  DrawnOutcomeLevel() { drawn_ = true; }

  // The earned stars of the finish menu's shown row that have appeared (scaled above nothing).
  int StarsVisible() {
    engine::Object* stars = Canvas("FinishMenu/Panel/FinishStars");
    int n = 0;
    // Stars of inactive rows are skipped, as their scale says nothing about what the player sees.
    for (const auto& row : stars->children())
      if (row->activeSelf())
        for (const auto& star : row->children()) n += star->transform().localScale().x > 0.01f;
    return n;
  }
  // Null while the scene has no such object, which the tests take as the sign that no interface
  // sound has been made yet.
  engine::AudioSource* InterfaceSounds() {
    engine::Object* o = Find("InterfaceSounds");
    return o ? o->GetComponent<engine::AudioSource>() : nullptr;
  }
  // Needs a loaded level: the truck and its component are dereferenced unchecked.
  WheelSpray& Spray() { return *Truck()->GetComponent<WheelSpray>(); }
  // Pushes the truck along its heading as a driver's throttle would, every frame for `seconds`.
  void DriveFor(float seconds, float speed) {
    RunFor(seconds, [&] {
      auto* rb = Truck()->GetComponent<engine::Rigidbody>();
      const Vec3 v = rb->velocity();
      const Vec3 ahead = Truck()->transform().forward() * speed;
      // Keeps the vertical speed the physics gave, so the truck still falls and rides over bumps
      // while it is pushed.
      rb->SetVelocity(Vec3(ahead.x, v.y, ahead.z));
    });
  }
};

// Samples the menu in each frame it is shown and judges the whole sequence afterwards.
TEST_F(DrawnOutcomeLevel, FinishStarsAppearOneByOneThenTheRewardCountsUpToWhatIsCredited) {
  Load();
  Run(2.5);
  FinishWithCrate();
  std::vector<int> starsSeen;
  std::set<int> rewardsSeen;
  RunFor(6, [&] {
    if (!Shown("FinishMenu")) return;
    const int n = StarsVisible();
    // Records changes only: frames showing 0, 0, 1, 1, 2 give {0, 1, 2}. Two stars in one frame
    // would give {0, 2}, and one taken back {0, 1, 0}; neither matches the expected run.
    if (starsSeen.empty() || starsSeen.back() != n) starsSeen.push_back(n);
    // The set sorts the amounts, so its ends are the lowest and highest shown. It does not keep
    // their order.
    rewardsSeen.insert(std::stoi(Label("FinishMenu/Panel/NextX1/Amount")));
  });
  const int earned = GameSystem::YouHaveStarsGS;
  ASSERT_GE(earned, 2) << "the range's full load earns more than one star";
  // One at a time, never two in one frame, never one taken back.
  std::vector<int> expected;
  // With 3 stars earned this is {0, 1, 2, 3}; the leading 0 demands a frame of the menu before the
  // first star.
  for (int i = 0; i <= earned; ++i) expected.push_back(i);
  EXPECT_EQ(starsSeen, expected);
  const int reward = Outcome().cargoProfit();
  // A tiny reward would leave too few whole numbers between 0 and itself for the check of five
  // in-between amounts.
  ASSERT_GT(reward, 20);
  EXPECT_EQ(*rewardsSeen.rbegin(), reward);
  EXPECT_EQ(*rewardsSeen.begin(), 0);
  int between = 0;
  for (int v : rewardsSeen) between += v > 0 && v < reward;
  EXPECT_GE(between, 5) << "the reward jumps instead of counting";
  EXPECT_EQ(Label("FinishMenu/Panel/NextX2/Amount"), std::to_string(2 * reward));
  ASSERT_NE(InterfaceSounds(), nullptr) << "no star or coin was heard";
}

// One frame after the menu is up, the amount is already final and the stars have full size, in
// hidden rows as well.
TEST_F(OutcomeLevel, HeadlessFinishMenuShowsItsStarsAndRewardAtOnceAndMakesNoSound) {
  LoadAndFinish();
  world().Frame();
  const std::string reward = std::to_string(Outcome().cargoProfit());
  EXPECT_EQ(Label("FinishMenu/Panel/NextX1/Amount"), reward);
  for (const auto& row : Canvas("FinishMenu/Panel/FinishStars")->children())
    for (const auto& star : row->children()) EXPECT_EQ(star->transform().localScale().x, 1.0f) << star->name();
  EXPECT_EQ(Find("InterfaceSounds"), nullptr);
  EXPECT_FALSE(juice::Enabled());
}

TEST_F(DrawnOutcomeLevel, ALostPieceShowsAShortNoteOfTheShareLost) {
  Load();
  Run(2.5);
  ASSERT_FALSE(Shown("UI/CargoPanel/LossNote"));
  // Read before the crate goes, since the note is compared with the drop from this value.
  const float before = GameSystem::trigerCountPercentageGS;
  Put(Find("Load/Crate3"), Vec3(-25, 0.3f, -10));
  ASSERT_TRUE(RunUntil([&] { return Shown("UI/CargoPanel/LossNote"); }, 1)) << "no note for the lost piece";
  // Rounded to a whole percent, halves away from zero: a drop from 100 to 87.5 is 12.5 and gives
  // "-13%". RunUntil stops as soon as the note is up, so the percentage is read at that moment.
  const int lost = static_cast<int>(std::lround(before - GameSystem::trigerCountPercentageGS));
  EXPECT_GT(lost, 0);
  EXPECT_EQ(Label("UI/CargoPanel/LossNote"), "-" + std::to_string(lost) + "%");
  ASSERT_NE(InterfaceSounds(), nullptr);
  world().Frame();
  EXPECT_TRUE(InterfaceSounds()->isPlaying()) << "the knock of the lost piece";
  Run(CargoLossNote::kShowSeconds + 0.2);
  EXPECT_FALSE(Shown("UI/CargoPanel/LossNote")) << "the note stays";
}

TEST_F(OutcomeLevel, HeadlessALostPieceChangesOnlyTheNumber) {
  Load();
  Run(2.5);
  Put(Find("Load/Crate3"), Vec3(-25, 0.3f, -10));
  // Checked during the whole second, so a note that appeared briefly would fail too.
  RunFor(1, [&] { EXPECT_FALSE(Shown("UI/CargoPanel/LossNote")); });
}

TEST_F(DrawnOutcomeLevel, AButtonWithAnActionClicksAHeldPedalDoesNot) {
  Load();
  Run(1);
  // Takes the first button found under the pedals' parent.
  auto* gas = Canvas("Controll/ButtonControl")->GetComponentInChildren<engine::ui::Button>();
  ASSERT_NE(gas, nullptr);
  ASSERT_TRUE(gas->onClick.empty()) << "the fixture's pedal should have no click action";
  gas->Click();
  world().Frame();
  // The pedal has to be tried before the pause button: once a click has created InterfaceSounds, a
  // null check could no longer tell whether the pedal made a sound.
  EXPECT_EQ(InterfaceSounds(), nullptr) << "a pedal clicked";
  Canvas("PauseButton")->GetComponent<engine::ui::Button>()->Click();
  world().Frame();
  ASSERT_NE(InterfaceSounds(), nullptr);
  EXPECT_TRUE(InterfaceSounds()->isPlaying());
}

// Three phases: standing, driving and stopped again. The count must be zero in the first and
// return to zero in the last.
TEST_F(DrawnOutcomeLevel, DustRisesBehindADrivingTruckAndNotBehindAStandingOne) {
  Load();
  Run(2);
  EXPECT_EQ(Spray().alive(), 0) << "dust from a truck that stands";
  DriveFor(1.5f, 8);
  EXPECT_GT(Spray().alive(WheelSpray::Dust), 10);
  EXPECT_EQ(Spray().alive(WheelSpray::Splash), 0) << "spray on dry ground";
  EXPECT_GT(Truck()->GetComponent<TruckDirt>()->dirt(), 0.0f) << "the body stays clean as it drives";
  // Stopped, what was thrown up settles and nothing new rises.
  Truck()->GetComponent<engine::Rigidbody>()->SetVelocity(Vec3(0, 0, 0));
  GameSystem::IsCarStoped = true;
  // Long enough for the dust already in the air to run out; dust still being emitted would keep
  // the count above zero.
  Run(3);
  EXPECT_EQ(Spray().alive(), 0);
}

TEST_F(DrawnOutcomeLevel, WheelsInWaterThrowSprayNotDust) {
  Load();
  Run(2);
  IntoWater(Truck());
  // Lets the truck settle in the pond before it is pushed.
  Run(0.5);
  DriveFor(0.8f, 6);
  EXPECT_GT(Spray().alive(WheelSpray::Splash), 10);
  // A wheel may roll out over the pond's edge; the water's spray is still most of it.
  EXPECT_GT(Spray().alive(WheelSpray::Splash), 4 * Spray().alive(WheelSpray::Dust));
}

TEST_F(DrawnOutcomeLevel, CratesGetTheirDetailedLookEachInItsOwnShadeWithTheirBodiesUnchanged) {
  Load();
  std::set<float> shades;
  for (int i = 1; i <= 8; ++i) {
    engine::Object* crate = Find("Load/Crate" + std::to_string(i));
    // A missing "Detail" becomes null here, so the assertion below reports the crate's name
    // instead of the test crashing.
    engine::Object* detail = crate->transform().Find("Detail") ? &crate->transform().Find("Detail")->object() : nullptr;
    ASSERT_NE(detail, nullptr) << crate->name();
    EXPECT_EQ(detail->children().size(), 3u) << "boards, battens and the core";
    EXPECT_FALSE(crate->GetComponent<engine::MeshRenderer>()->enabled()) << "the plain box still drawn";
    // The collider must keep the plain box's size, or the detailed look would change how the load
    // rides.
    EXPECT_EQ(crate->GetComponent<engine::BoxCollider>()->size(), Vec3(0.5f, 0.4f, 0.55f));
    // Each piece may differ in size by up to kSize either way; the 1e-4 allows for float rounding.
    EXPECT_NEAR(detail->transform().localScale().x, 1.0f, CargoLook::kSize + 1e-4f);
    // The red channel of the first child stands for the crate's shade; equal values merge in the
    // set.
    shades.insert(detail->children()[0]->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color().r);
  }
  // Of eight crates, at least six must differ, so a chance match or two is accepted.
  EXPECT_GE(shades.size(), 6u) << "the pieces of one load look alike";
}

TEST_F(OutcomeLevel, HeadlessCratesKeepTheirPlainShape) {
  Load();
  engine::Object* crate = Find("Load/Crate1");
  EXPECT_EQ(crate->transform().Find("Detail"), nullptr);
  EXPECT_TRUE(crate->GetComponent<engine::MeshRenderer>()->enabled());
}

// The component is still on the truck in a headless world but disabled, so the same push as in the
// drawn test leaves neither dust nor dirt.
TEST_F(OutcomeLevel, HeadlessDrivingThrowsNoDust) {
  Load();
  Run(2);
  auto* spray = Truck()->GetComponent<WheelSpray>();
  ASSERT_NE(spray, nullptr);
  RunFor(1.5f, [&] {
    auto* rb = Truck()->GetComponent<engine::Rigidbody>();
    const Vec3 ahead = Truck()->transform().forward() * 8.0f;
    rb->SetVelocity(Vec3(ahead.x, rb->velocity().y, ahead.z));
  });
  EXPECT_EQ(spray->alive(), 0);
  EXPECT_FALSE(spray->enabled());
  EXPECT_EQ(Truck()->GetComponent<TruckDirt>()->dirt(), 0.0f);
}

// Knocks the shake component directly, without a collision, and reads the camera's viewOffset.
TEST_F(DrawnOutcomeLevel, AHardKnockShakesOnlyTheDrawnViewAndSettles) {
  Load();
  Run(2);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  auto* shake = Truck()->GetComponent<ImpactShake>();
  shake->Knock(12);
  world().Frame();
  EXPECT_GT(glm::length(cam->viewOffset), 0.01f);
  Run(1.5);
  // Exact equality: the offset has to end at zero, not merely fade close to it, or the view would
  // stay slightly displaced.
  EXPECT_EQ(cam->viewOffset, Vec3(0, 0, 0));
  EXPECT_EQ(shake->trauma(), 0.0f);
}

}  // namespace
}  // namespace outcome_test
