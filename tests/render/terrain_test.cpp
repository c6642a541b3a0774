/*
 * Checks terrain heights, height map loading, tree planting and the choice between tree meshes and
 * billboards. The Terrains fixture turns a fragment of JSON into a scene with one terrain, and the
 * tests query the component it finds there. TreeChoice builds on it with a known row of trees and
 * a camera matrix, then calls PickTrees, which sorts the visible trees into two output lists.
 * Distances and heights are picked so that the expected results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/terrain.h"
#include "engine/render/tree_lod.h"
#include "support/world_fixture.h"

namespace {

using engine::Terrain;
using engine::TreePick;
using engine::Vec3;

class Terrains : public testsupport::WorldFixture {
 protected:
  // `terrainFields` is pasted into the component after its type, so it must be a list of JSON
  // fields without the outer braces; `position` is a JSON array. The terrain belongs to the loaded
  // scene, not to the caller.
  Terrain& Load(const std::string& terrainFields, const std::string& position = "[0, 0, 0]") {
    LoadScene("T", R"({"objects": [{"name": "Ground", "position": )" + position +
                       R"(, "components": [{"type": "Terrain", )" + terrainFields + "}]}]}");
    Terrain* t = world().FindObjectOfType<Terrain>();
    EXPECT_NE(t, nullptr);
    return *t;
  }
};

TEST_F(Terrains, HeightsAreSampledBetweenGridPointsFromTheCorner) {
  // 3 x 2 samples over 20 x 10 x 10 m, the corner at (100, 5, 200).
  Terrain& t =
      Load(R"("columns": 3, "rows": 2, "heights": [0, 0.5, 1, 0, 0.5, 1], "size": [20, 10, 10])", "[100, 5, 200]");
  // Samples are 10 m apart in both directions, and a height is scaled by 10 m and added to the
  // base of 5. At x = 105, halfway between 0 and 0.5, that gives 0.25 * 10 + 5 = 7.5.
  struct Case {
    float x, z, y;
  } cases[] = {{100, 200, 5},    {110, 200, 10}, {120, 210, 15},
               {105, 205, 7.5f}, {90, 190, 5},   {150, 230, 15}};  // outside: the edge height
  for (const auto& c : cases) EXPECT_NEAR(t.SampleHeight({c.x, 0, c.z}), c.y, 1e-4f) << c.x << ", " << c.z;
  EXPECT_EQ(Terrain::activeTerrain(), &t);
  // The ground climbs 10 m over 20 m in x and is level in z, so the normal tilts in x alone.
  const Vec3 n = t.SampleNormal({110, 0, 205});
  EXPECT_LT(n.x, 0) << "the ground rises towards +x, so its normal leans back towards -x";
  EXPECT_NEAR(n.z, 0, 1e-4f);
}

TEST_F(Terrains, HeightMapFilesOfEveryKindLoad) {
  // The shipped 16-bit PNG, the JSON form the physics height field also reads.
  Terrain& png = Load(R"("heightMap": "textures/showcase_height.png", "size": [500, 60, 500])");
  EXPECT_EQ(png.gridColumns(), 257);
  EXPECT_EQ(png.gridRows(), 257);
  EXPECT_NEAR(png.SampleHeight({250, 0, 250}), 0.08f * 60, 0.05f) << "the valley floor the showcase truck stands on";

  // Height maps are named inside the asset folders; the asset lookup also searches the folder
  // of generated content, where this one is written.
  const std::string json = dataDir() + "/h.json";
  FILE* f = fopen(json.c_str(), "w");
  fputs(R"({"columns": 2, "rows": 2, "heights": [0, 1, 0, 1]})", f);
  // Closing the file writes out the buffered text, which has to be on disk before the terrain
  // reads it.
  fclose(f);
  // The variable applies to the whole process, so it is set just around this load and removed
  // straight after.
  setenv("VARNOK_GENERATED_ASSETS", dataDir().c_str(), 1);
  Terrain& fromJson = Load(R"("heightMap": "h.json", "size": [10, 4, 10])");
  unsetenv("VARNOK_GENERATED_ASSETS");
  // The columns hold 0 and 1, so the middle is 0.5, times 4 m of height.
  EXPECT_NEAR(fromJson.SampleHeight({5, 0, 5}), 2.0f, 1e-4f);
}

TEST_F(Terrains, ABrokenHeightMapLeavesFlatGroundAndSaysWhy) {
  // Cleared before each load, so a match comes from that load and not from an earlier one.
  engine::Log::ClearCaptured();
  Terrain& t = Load(R"("heightMap": "textures/no_such_height.png", "treeCount": 20, "size": [100, 30, 100])");
  EXPECT_TRUE(engine::Log::Contains("no_such_height.png"));
  EXPECT_FLOAT_EQ(t.SampleHeight({50, 0, 50}), 0.0f);
  EXPECT_EQ(t.treeInstances().size(), 20u) << "flat ground still grows its trees";
  engine::Log::ClearCaptured();
  // A 3 x 3 grid needs nine heights and gets two.
  Load(R"("columns": 3, "rows": 3, "heights": [0, 1])");
  EXPECT_TRUE(engine::Log::Contains("does not match"));
}

// A tree count no terrain could show, from a scene file: planted up to the most a terrain holds,
// with a log line, instead of trying billions of places (and an int overflow counting them).
TEST_F(Terrains, ATreeCountBeyondWhatATerrainHoldsIsCappedAndSaid) {
  for (const int count : {2000000000, 100000000}) {
    SCOPED_TRACE(count);
    engine::Log::ClearCaptured();
    Terrain& t = Load(R"("treeCount": )" + std::to_string(count) + R"(, "size": [100, 10, 100])");
    EXPECT_EQ(t.treeInstances().size(), static_cast<size_t>(Terrain::kMaxTrees)) << "flat ground takes every tree";
    // The message must name the object and the number asked for, so that the entry can be found in
    // the scene file.
    EXPECT_TRUE(engine::Log::Contains("Terrain on Ground: treeCount " + std::to_string(count) + " is more than"));
  }
}

TEST_F(Terrains, TreesArePlacedTheSameWayForTheSameSeedAndOnlyWhereAllowed) {
  const std::string fields = R"("heightMap": "textures/showcase_height.png", "size": [500, 60, 500], "treeCount": 300,
                                "treeSeed": 9, "treeMinHeight": 0.1, "treeMaxHeight": 0.6, "treeMaxSlope": 30)";
  Terrain& a = Load(fields);
  // Taken by value, so the first planting can still be compared after the second load.
  const auto first = a.treeInstances();
  // Places that are too low, too high or too steep are refused, so fewer than 300 trees may stand;
  // enough must remain for the checks to mean something.
  ASSERT_GT(first.size(), 100u);
  EXPECT_LE(first.size(), 300u);
  for (const auto& tr : first) {
    // Tree positions are fractions of the terrain's size, so they are compared with the JSON
    // limits directly: 0.1 of 60 m is 6 m.
    EXPECT_GE(tr.position.y, 0.1f);
    EXPECT_LE(tr.position.y, 0.6f);
    const Vec3 w = a.TreeWorldPosition(tr);
    EXPECT_NEAR(w.y, a.SampleHeight(w), 1e-3f) << "trees stand on the ground";
    // The y of a unit normal is the cosine of the slope, so a slope of at most 30 degrees means y
    // of at least about 0.866.
    EXPECT_GE(a.SampleNormal(w).y, std::cos(30.0f * engine::math::kDeg2Rad) - 1e-4f);
  }
  Terrain& b = Load(fields);
  ASSERT_EQ(b.treeInstances().size(), first.size());
  // Compared exactly, since the same seed must repeat the same sequence and not merely a similar
  // one.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(b.treeInstances()[i].position, first[i].position);
}

// Trees in a row along +z in front of a camera at the origin looking along +z.
class TreeChoice : public Terrains {
 protected:
  void SetUp() override {
    Terrains::SetUp();
    // The corner at (-500, 0, -500) puts the middle of the 1000 m terrain at the world origin,
    // where the camera stands.
    terrain_ = &Load(R"("size": [1000, 10, 1000], "treeDistance": 300, "treeBillboardDistance": 50,
                        "treeMaximumFullLODCount": 3, "treeCrossFadeLength": 10)",
                     "[-500, 0, -500]");
    std::vector<engine::TreeInstance> trees;
    for (float z : {5.f, 15.f, 25.f, 35.f, 44.f, 48.f, 120.f, 290.f, 310.f, -30.f}) {
      engine::TreeInstance t;
      // World metres become fractions of the terrain: z = 5 is stored as 0.505, and 0.5 in x lies
      // on the camera's axis.
      t.position = {0.5f, 0, (z + 500) / 1000};
      trees.push_back(t);
    }
    terrain_->SetTreeInstances(trees);
    // glm's perspective looks along -z, so z is flipped to look along +z. The far plane at 1000 m
    // lies well past the tree at 310, which leaves the tree distance as the reason for dropping
    // it.
    viewProj_ = glm::perspective(1.0f, 1.5f, 0.3f, 1000.0f) * glm::scale(engine::Mat4(1), Vec3(1, 1, -1));
  }
  Terrain* terrain_ = nullptr;
  engine::Mat4 viewProj_;
  // PickTrees fills both lists. They are reused from call to call, so each call has to replace
  // what the last one left.
  std::vector<TreePick> meshes_, billboards_;
};

TEST_F(TreeChoice, TheNearestTreesAreMeshesAndTheRestBillboardsUpToTheTreeDistance) {
  PickTrees(*terrain_, Vec3(0, 2, 0), viewProj_, true, meshes_, billboards_);
  ASSERT_EQ(meshes_.size(), 3u) << "no more meshes than the terrain allows";
  // The camera is 2 m up, so the distance to the tree at z = 5 is sqrt(25 + 4), about 5.39,
  // measured in all three dimensions.
  EXPECT_NEAR(meshes_[0].distance, std::hypot(5.0f, 2.0f), 1e-3f);
  EXPECT_EQ(meshes_[2].index, 2u);
  for (const auto& m : meshes_) EXPECT_EQ(m.fade, 0.0f) << "well inside the billboard distance";
  // 35, 44, 48 (over the mesh count), 120 and 290; 310 is past the tree distance, -30 behind.
  std::vector<uint32_t> got;
  for (const auto& b : billboards_) got.push_back(b.index);
  EXPECT_EQ(got, (std::vector<uint32_t>{3, 4, 5, 6, 7}));
  // The trees at 44 and 48 lie in the cross-fade band but got no mesh, so their billboards must be
  // complete; a partial fade would leave them half drawn.
  for (const auto& b : billboards_) EXPECT_EQ(b.fade, 1.0f);
}

TEST_F(TreeChoice, TreesInTheCrossFadeBandAreDrawnBothWaysWithOneFade) {
  // Raised above the six trees within 50 m, so that distance alone decides which become meshes.
  terrain_->treeMaximumFullLODCount = 10;
  PickTrees(*terrain_, Vec3(0, 0, 0), viewProj_, true, meshes_, billboards_);
  // Fading from 40 m to 50 m: the trees at 44 and 48 are in the band.
  ASSERT_EQ(meshes_.size(), 6u);
  // With the camera at height 0 the distance is simply z, so the fades are (44 - 40) / 10 = 0.4
  // and (48 - 40) / 10 = 0.8.
  EXPECT_NEAR(meshes_[4].fade, 0.4f, 1e-4f);
  EXPECT_NEAR(meshes_[5].fade, 0.8f, 1e-4f);
  int paired = 0;
  for (const auto& b : billboards_)
    for (const auto& m : meshes_)
      if (b.index == m.index) {
        ++paired;
        EXPECT_EQ(b.fade, m.fade) << "the billboard covers what the mesh leaves out";
      }
  // The four nearer trees are meshes alone, and those at 120 and 290 are billboards alone.
  EXPECT_EQ(paired, 2);

  terrain_->drawTreesAndFoliage = false;
  PickTrees(*terrain_, Vec3(0, 0, 0), viewProj_, true, meshes_, billboards_);
  // Both lists were filled by the call before, so this also shows that they are emptied when trees
  // are switched off.
  EXPECT_TRUE(meshes_.empty() && billboards_.empty());
  terrain_->drawTreesAndFoliage = true;
  PickTrees(*terrain_, Vec3(0, 0, 0), viewProj_, false, meshes_, billboards_);
  EXPECT_TRUE(meshes_.empty()) << "without a tree mesh every tree is a billboard";
  // Ten trees less the one at 310, past the tree distance, and the one at -30, behind the camera.
  EXPECT_EQ(billboards_.size(), 8u);
}

}  // namespace
