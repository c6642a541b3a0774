// The ghost of the best run in a real level on the virtual clock: it follows the recorded path,
// is drawn only (no body, no collider, no shadow, see-through), leaves the player's run exactly as
// it would be without it, and stays away when switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "game/records/ghost.h"
#include "game/records/records_ui.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/vehicle/route_driver.h"
#include "records_fixture.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

class GhostTest : public records_test::RecordsFixture {
 protected:
  struct Run {
    std::vector<engine::Vec3> truck;
    float cargo = 0, time = 0;
    float worstGhost = -1;  // metres between the ghost and its path at the same level time
    int ghostFrames = 0;
  };

  // The same drive frame for frame, to the same cargo and time: the ghost never touched the truck
  // or its load.
  static void ExpectSameDrive(const Run& with, const Run& without) {
    ASSERT_EQ(with.truck.size(), without.truck.size());
    for (size_t i = 0; i < without.truck.size(); ++i) ASSERT_EQ(with.truck[i], without.truck[i]) << "frame " << i;
    EXPECT_EQ(with.cargo, without.cargo);
    EXPECT_EQ(with.time, without.time);
  }

  Run Drive(const GhostTrack* path) {
    Run run;
    LevelAutopilot pilot;
    std::string error;
    EXPECT_TRUE(pilot.Start("Level1", error)) << error;
    for (int64_t i = 0; i < 60 * 400 && !pilot.Update(); ++i) {
      world().Frame();
      if (engine::Object* t = world().Find("Truck")) run.truck.push_back(t->transform().position());
      engine::Object* g = world().Find(GhostCar::kName);
      if (g && path) {
        ++run.ghostFrames;
        const float d = glm::length(g->transform().position() - path->At(GameSystem::playTime).position);
        run.worstGhost = std::max(run.worstGhost, d);
      }
    }
    EXPECT_TRUE(pilot.result().finished) << pilot.Line();
    run.cargo = GameSystem::trigerCountPercentageGS;
    run.time = GameSystem::playTime;
    return run;
  }
};

TEST_F(GhostTest, TheBestRunsGhostFollowsItsPathAndNeverTouchesThePlayersRun) {
  const Run first = Drive(nullptr);
  ASSERT_EQ(world().Find(GhostCar::kName), nullptr) << "no run was finished before, so no ghost";
  const auto& last = RunRecorder::lastFinish();
  ASSERT_TRUE(last.has_value());
  GhostTrack path;
  ASSERT_TRUE(GhostTrack::Read(
      GhostTrack::PathFor((fs::path(RunRecorder::ReplayFolder()) / last->record.replay).string()), path));
  ASSERT_GT(path.samples.size(), 1000u);

  RestartWorld();
  const Run second = Drive(&path);
  EXPECT_GT(second.ghostFrames, 1000);
  EXPECT_GE(second.worstGhost, 0);
  EXPECT_LT(second.worstGhost, 0.01f);
  ASSERT_NO_FATAL_FAILURE(ExpectSameDrive(second, first));

  // Drawn only, see-through, without shadows.
  engine::Object* ghost = world().Find(GhostCar::kName);
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->GetComponentsInChildren<engine::Rigidbody>(true).empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<engine::Collider>(true).empty());
  const auto looks = ghost->GetComponentsInChildren<engine::MeshRenderer>(true);
  ASSERT_FALSE(looks.empty());
  for (auto* r : looks) {
    EXPECT_FALSE(r->castShadows) << r->object().name();
    ASSERT_NE(r->sharedMaterial(), nullptr);
    EXPECT_GE(r->sharedMaterial()->renderQueue, 2500) << r->object().name();
    EXPECT_LT(r->sharedMaterial()->color().a, 1.0f) << r->object().name();
  }
}

// What a truck shows: each drawn part's mesh, colour and size in the truck's frame, in a stable order.
struct Part {
  std::string mesh;
  engine::Vec3 color, scale, at;
  // To the centimetre, so a part a hair off its twin does not swap places with another.
  std::tuple<std::string, long, long, long> Key() const {
    return {mesh, std::lround(at.x * 100), std::lround(at.y * 100), std::lround(at.z * 100)};
  }
  bool operator<(const Part& o) const { return Key() < o.Key(); }
};
std::vector<Part> LookOf(const engine::Object& root) {
  std::vector<Part> parts;
  const engine::Transform& rt = root.transform();
  for (auto* r : root.GetComponentsInChildren<engine::MeshRenderer>()) {
    const engine::Transform& t = r->object().transform();
    const engine::Color c = r->sharedMaterial() ? r->sharedMaterial()->color() : engine::Color::White();
    parts.push_back({r->mesh, engine::Vec3(c.r, c.g, c.b), t.lossyScale() / rt.lossyScale(),
                     rt.InverseTransformPoint(t.position())});
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}
void ExpectSameLook(const std::vector<Part>& got, const std::vector<Part>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].mesh, want[i].mesh) << i;
    EXPECT_LT(glm::length(got[i].color - want[i].color), 1e-4f) << i;
    EXPECT_LT(glm::length(got[i].scale - want[i].scale), 1e-4f) << i;
    EXPECT_LT(glm::length(got[i].at - want[i].at), 1e-3f) << i;
  }
}

TEST_F(GhostTest, TheGhostWearsTheTruckOfTheBestRunNotThePlayersAndStillNeverTouchesIt) {
  engine::Prefs::SetInt("CarNum", 3);
  Drive(nullptr);
  const auto& best = RunRecorder::lastFinish();
  ASSERT_TRUE(best.has_value());
  ASSERT_EQ(best->record.truck, 3);
  GhostTrack path;
  ASSERT_TRUE(GhostTrack::Read(
      GhostTrack::PathFor((fs::path(RunRecorder::ReplayFolder()) / best->record.replay).string()), path));

  // Truck 1, the ghost switched off: the drive the ghost must leave alone.
  engine::Prefs::SetInt("CarNum", 1);
  engine::Prefs::SetInt(GhostCar::kKey, 0);
  RestartWorld();
  const Run alone = Drive(nullptr);
  ASSERT_EQ(world().Find(GhostCar::kName), nullptr);
  engine::Object* player = world().Find("Truck");
  ASSERT_NE(player, nullptr);
  const std::vector<Part> truck1 = LookOf(*player);

  engine::Prefs::SetInt(GhostCar::kKey, 1);
  RestartWorld();
  const Run watched = Drive(&path);
  engine::Object* ghost = world().Find(GhostCar::kName);
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->GetComponent<GhostCar>()->truck, 3);
  EXPECT_GT(watched.ghostFrames, 1000);
  EXPECT_LT(watched.worstGhost, 0.01f);
  ASSERT_NO_FATAL_FAILURE(ExpectSameDrive(watched, alone));
  // Only the ghost and the player's truck are trucks in the level: the copy it was built from is gone.
  world().RunFrames(1);
  EXPECT_EQ(world().FindAllWithTag("Player").size(), 1u);
  EXPECT_TRUE(ghost->GetComponentsInChildren<engine::Rigidbody>(true).empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<engine::Collider>(true).empty());

  // Truck 3 as the prefab builds it, away from everything, to hold the ghost against.
  engine::Object* reference = world().InstantiatePrefab("Truck3");
  ASSERT_NE(reference, nullptr);
  const std::vector<Part> truck3 = LookOf(*reference);
  world().Destroy(reference);
  ASSERT_FALSE(truck3.empty());
  bool differs = truck3.size() != truck1.size();
  for (size_t i = 0; !differs && i < truck3.size(); ++i)
    differs = glm::length(truck3[i].color - truck1[i].color) > 1e-3f ||
              glm::length(truck3[i].scale - truck1[i].scale) > 1e-3f;
  ASSERT_TRUE(differs) << "trucks 1 and 3 look alike, so this cannot tell them apart";
  ExpectSameLook(LookOf(*ghost), truck3);
  for (auto* r : ghost->GetComponentsInChildren<engine::MeshRenderer>(true)) {
    EXPECT_FALSE(r->castShadows) << r->object().name();
    EXPECT_LT(r->sharedMaterial()->color().a, 1.0f) << r->object().name();
  }
}

TEST_F(GhostTest, SwitchedOffThereIsNoGhost) {
  Drive(nullptr);
  RestartWorld();
  engine::Prefs::SetInt(GhostCar::kKey, 0);
  Drive(nullptr);
  EXPECT_EQ(world().Find(GhostCar::kName), nullptr);
}

TEST_F(GhostTest, APathSurvivesItsFileToTheMillimetre) {
  GhostTrack t;
  for (int i = 0; i < 500; ++i) {
    const float a = 0.01f * static_cast<float>(i);
    t.samples.push_back({a, engine::Vec3(100.0f + 7.3f * a, 3.0f * std::sin(a), -40.0f - a * a),
                         glm::normalize(engine::Quat(std::cos(a / 2), 0.1f, std::sin(a / 2), 0.02f))});
  }
  GhostTrack back;
  ASSERT_TRUE(GhostTrack::Decode(t.Encode(), back));
  ASSERT_EQ(back.samples.size(), t.samples.size());
  for (size_t i = 0; i < t.samples.size(); ++i) {
    EXPECT_EQ(back.samples[i].time, t.samples[i].time);
    EXPECT_LT(glm::length(back.samples[i].position - t.samples[i].position), 0.001f) << i;
    EXPECT_GT(std::fabs(glm::dot(back.samples[i].rotation, t.samples[i].rotation)), 0.99999f) << i;
  }
  // Between samples the pose moves along; past the ends it holds.
  EXPECT_NEAR(back.At(0.005f).position.x, 100.0f + 7.3f * 0.005f, 0.002f);
  EXPECT_EQ(back.At(99.0f).position, back.samples.back().position);
  std::string cut = t.Encode();
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(GhostTrack::Decode(cut, back));
}

}  // namespace

namespace {

class GhostOptionTest : public testsupport::WorldFixture {};

TEST_F(GhostOptionTest, TheOptionsRowFlipsTheStoredSwitchAndSaysWhichWay) {
  ASSERT_TRUE(world().LoadSceneNow("Options"));
  world().RunFrames(2);
  engine::Object* row = world().Find("Canvas/Ghost");
  ASSERT_NE(row, nullptr);
  auto* option = row->GetComponent<GhostOption>();
  ASSERT_NE(option, nullptr);
  auto* label = world().Find("Canvas/Ghost/Label")->GetComponent<engine::ui::Text>();
  EXPECT_EQ(label->text, "Ghost: ON");  // on by default
  const struct {
    int stored;
    const char* shown;
  } steps[] = {{0, "Ghost: OFF"}, {1, "Ghost: ON"}};
  for (const auto& s : steps) {
    option->Toggle();
    EXPECT_EQ(engine::Prefs::GetInt(GhostCar::kKey, -1), s.stored);
    EXPECT_EQ(label->text, s.shown);
  }
}

TEST_F(GhostOptionTest, TheOptionsRowSpeaksThePlayersLanguage) {
  const struct {
    const char* code;
    int number;  // the language switch of the screen names the code from it every frame
    const char* on;
    const char* off;
  } languages[] = {{"ru", 10, "Призрак: ВКЛ", "Призрак: ВЫКЛ"},
                   {"uk", 11, "Привид: УВІМК", "Привид: ВИМК"},
                   {"zh", 7, "幽灵车: 开启", "幽灵车: 关闭"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.code);
    engine::Prefs::SetString(SaveKeys::kLanguageName, l.code);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, l.number);
    engine::Prefs::DeleteKey(GhostCar::kKey);
    ASSERT_TRUE(world().LoadSceneNow("Options"));
    world().RunFrames(2);
    auto* label = world().Find("Canvas/Ghost/Label")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(label->text, l.on);
    world().Find("Canvas/Ghost")->GetComponent<GhostOption>()->Toggle();
    EXPECT_EQ(label->text, l.off);
  }
}

}  // namespace
