// A truck that cannot go on: the reset offered for a truck on its side or pushing without moving,
// what the reset does to the truck, its load and the clock, and the end of an attempt left
// without one. Real level scenes, headless, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/ui/selectable.h"
#include "game/core/truck_recovery.h"
#include "game/vehicle/route_driver.h"
#include "outcome_level.h"

namespace outcome_test {
namespace {

class TruckReset : public OutcomeLevel {
 protected:
  void LoadLevel(const char* scene) {
    ASSERT_TRUE(world().LoadSceneNow(scene));
    world().Frame();
    world().Frame();
    ASSERT_NE(Truck(), nullptr);
  }
  TruckRecovery& Recovery() { return *Find(kCanvas)->GetComponent<TruckRecovery>(); }
  engine::Rigidbody& Body() { return *Truck()->GetComponent<engine::Rigidbody>(); }
  // The load in play: its counter and how many of its pieces the bed counts.
  Timer_and_Cargo_Counter& Load() {
    auto counters = world().FindObjectsOfType<Timer_and_Cargo_Counter>();
    EXPECT_EQ(counters.size(), 1u);
    return *counters.front();
  }
  // A hard knock about the long axis: the truck goes over onto its side.
  void TipOver(float spin = 5.5f) {
    Body().WakeUp();
    Body().AddTorque(Truck()->transform().forward() * spin, engine::ForceMode::VelocityChange);
    Body().AddForce(Vec3(0, 3.5f, 0), engine::ForceMode::VelocityChange);
  }
  void PressR() {
    engine::Input::QueueKey(engine::KeyCode::R, true);
    world().Frame();
    engine::Input::QueueKey(engine::KeyCode::R, false);
    world().Frame();
  }
  // Drives some way along the route, as a player would, and lets go.
  void DriveAlong(double seconds) {
    engine::Object* driver = world().CreateObject("Driver");
    driver->AddComponent<RouteDriver>();
    Run(seconds);
    world().Destroy(driver);
    world().Frame();
  }
  static size_t Nearest(const LevelRoute& route, Vec3 at, float* distance = nullptr) {
    size_t best = 0;
    float d = 1e30f;
    for (size_t i = 0; i < route.points.size(); ++i) {
      const Vec3 v = route.points[i] - at;
      const float di = std::hypot(v.x, v.z);
      if (di < d) {
        d = di;
        best = i;
      }
    }
    if (distance) *distance = d;
    return best;
  }
};

// How a truck goes over, and which pieces stay on, is chaotic: a table of knocks, to either side
// and of crates or of logs and pipes, each judged on what its own roll left on the bed.
struct Knock {
  const char* level;
  float spin;  // about the long axis, rad/s; the sign picks the side
};
void PrintTo(const Knock& k, std::ostream* os) { *os << k.level << " at " << k.spin << " rad/s"; }

class TippedTruck : public TruckReset, public ::testing::WithParamInterface<Knock> {};

TEST_P(TippedTruck, IsOfferedAResetThatStandsItOnTheRouteBehindWithItsCargoForTenSeconds) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(GetParam().level));
  DriveAlong(20);
  const LevelRoute* route = LevelRoute::Active();
  ASSERT_NE(route, nullptr);
  Body().SetVelocity(Vec3(0, 0, 0));  // stopped, as a driver would before the knock
  Run(2);
  TipOver(GetParam().spin);
  Run(1);
  EXPECT_EQ(Recovery().offered(), "") << "a truck still rolling over is not offered a reset yet";
  Run(3);
  ASSERT_LT(Truck()->transform().up().y, TruckRecovery::kLyingUpY) << "the knock did not tip the truck over";
  EXPECT_EQ(Recovery().offered(), "overturned");
  EXPECT_TRUE(Shown("ResetOffer"));

  const size_t lyingAt = Nearest(*route, Truck()->transform().position());
  const float onBoard = Load().TrigerArraySumm;
  const float percentage = GameSystem::trigerCountPercentageGS;
  ASSERT_GT(onBoard, 0);
  const float timer = GameSystem::Timer;
  PressR();
  EXPECT_NEAR(GameSystem::Timer, timer - TruckRecovery::kResetCost, 0.1f) << "a reset costs ten seconds";
  // The pieces, brought in from the side wall the truck lay on, are put back beside or on top of
  // one another, never into one another: no two centres nearer than their boxes' thinnest halves.
  const auto pieces = Load().object().GetComponentsInChildren<engine::Collider>();
  auto thinnest = [](const engine::Collider* c) {
    const Vec3 scale = glm::abs(c->transform().lossyScale());
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(c)) {
      const Vec3 half = b->size() * scale * 0.5f;
      return std::min({half.x, half.y, half.z});
    }
    if (auto* k = dynamic_cast<const engine::CapsuleCollider*>(c)) return k->radius() * std::min({scale.x, scale.y, scale.z});
    return 0.0f;
  };
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      if (pieces[i]->isTrigger() || pieces[j]->isTrigger()) continue;
      const float apart =
          glm::length(pieces[i]->transform().position() - pieces[j]->transform().position());
      EXPECT_GE(apart, thinnest(pieces[i]) + thinnest(pieces[j]))
          << pieces[i]->object().name() << " put into " << pieces[j]->object().name();
    }
  EXPECT_FALSE(Shown("ResetOffer"));
  EXPECT_EQ(Recovery().offered(), "");
  Run(3);
  EXPECT_GT(Truck()->transform().up().y, 0.95f) << "on its wheels";
  float off = 0;
  const size_t standsAt = Nearest(*route, Truck()->transform().position(), &off);
  EXPECT_LT(off, 1.5f) << "on the route";
  const float back = route->LengthTo(lyingAt) - route->LengthTo(standsAt);
  EXPECT_GT(back, 2.0f) << "behind where it lay";
  EXPECT_LT(back, 12.0f) << "a few metres behind, not the start";
  EXPECT_FLOAT_EQ(Load().TrigerArraySumm, onBoard) << "exactly the pieces the bed counted came along and stayed";
  EXPECT_FLOAT_EQ(GameSystem::trigerCountPercentageGS, percentage);
  EXPECT_FALSE(GameSystem::IsGameOver);
  EXPECT_EQ(EventCount("truck_reset", "reason", "overturned"), 1);
}

INSTANTIATE_TEST_SUITE_P(Knocks, TippedTruck,
                         ::testing::Values(Knock{"Level_1", 5.5f}, Knock{"Level_1", -5.5f}, Knock{"Level_1", 6.5f},
                                           Knock{"Level_1", -4.5f}, Knock{"Level_6", 5.5f}, Knock{"Level_6", -5.5f}),
                         [](const ::testing::TestParamInfo<Knock>& p) {
                           return "Level" + std::string(p.param.level + 6) + (p.param.spin < 0 ? "Left" : "Right") +
                                  std::to_string(static_cast<int>(std::fabs(p.param.spin) * 10));
                         });

TEST_F(TruckReset, ATruckLeftLyingEndsTheAttemptWithItsOwnReasonAndOverlay) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(kScene));
  Run(2.5);
  TipOver();
  Run(4);
  ASSERT_EQ(Recovery().offered(), "overturned");
  Run(TruckRecovery::kStrandedSeconds - 2.5);
  EXPECT_FALSE(GameSystem::IsGameOver) << "the offer stands a while";
  Run(1);
  EXPECT_TRUE(GameSystem::CarStranded);
  EXPECT_TRUE(GameSystem::IsGameOver);
  EXPECT_TRUE(Shown("StrandedOverlay"));
  EXPECT_FALSE(Shown("ResetOffer"));
  EXPECT_FALSE(Shown("FailScreen"));
  Run(GameCanvasController::kFailDelay + 0.1);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_TRUE(Shown("FailScreen/Panel/StrandedText"));
  EXPECT_FALSE(Shown("FailScreen/Panel/ContinueButton")) << "a continue would leave it lying there";
  EXPECT_FALSE(Shown("StrandedOverlay"));
  EXPECT_EQ(EventCount("level_fail", "failParam", "stranded"), 1);
  EXPECT_EQ(EventCount("level_finish", "result", "fail"), 1);
  EXPECT_EQ(EventCount("truck_reset"), 0);
}

TEST_F(TruckReset, ATruckPushingWithoutMovingIsOfferedTheResetAfterAWhileAndNotBefore) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(kScene));
  Run(2.5);
  // Held where it stands, as against a stump it cannot climb, with the throttle down.
  Body().SetConstraints(engine::RigidbodyConstraints::FreezePositionX | engine::RigidbodyConstraints::FreezePositionZ);
  engine::Input::QueueNamedAxis("Throttle", 1.0f);
  Run(TruckRecovery::kStuckSeconds - 1);
  EXPECT_EQ(Recovery().offered(), "");
  Run(2);
  EXPECT_EQ(Recovery().offered(), "stuck");
  EXPECT_TRUE(Shown("ResetOffer"));
  Body().SetConstraints(engine::RigidbodyConstraints::None);
  engine::Input::QueueNamedAxis("Throttle", std::nullopt);
  const float timer = GameSystem::Timer;
  // The button does what the key does.
  auto* button = Canvas("ResetOffer/ResetButton")->GetComponent<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  button->Click();
  world().Frame();
  EXPECT_NEAR(GameSystem::Timer, timer - TruckRecovery::kResetCost, 0.1f);
  EXPECT_EQ(EventCount("truck_reset", "reason", "stuck"), 1);
  Run(2);
  EXPECT_GT(Truck()->transform().up().y, 0.95f);
  EXPECT_EQ(Recovery().offered(), "");
}

TEST_F(TruckReset, NoResetIsTakenWhenNoneIsOffered) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(kScene));
  Run(2.5);
  const Vec3 at = Truck()->transform().position();
  const float timer = GameSystem::Timer;
  PressR();
  EXPECT_NEAR(GameSystem::Timer, timer, 0.1f);
  EXPECT_LT(glm::length(Truck()->transform().position() - at), 0.2f);
  EXPECT_EQ(EventCount("truck_reset"), 0);
}

}  // namespace
}  // namespace outcome_test
