#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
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

TEST_F(Terrains, TheTreesNearASpotAreEveryTreeWithinReachWhereverTheGroundStands) {
  // A ground off the origin, trees on its very edges and corners among random ones, and spots
  // inside, on the edges and off the ground, near and far.
  Terrain& t = Load(R"("size": [300, 20, 180])", "[-120, 3, 40]");
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<engine::TreeInstance> trees;
  for (int i = 0; i < 2000; ++i) {
    engine::TreeInstance tree;
    tree.position = {unit(rng), 0, unit(rng)};
    if (i % 50 == 0) tree.position.x = static_cast<float>(i / 50 % 2);
    if (i % 70 == 0) tree.position.z = 1;
    trees.push_back(tree);
  }
  t.SetTreeInstances(trees);
  std::vector<uint32_t> near;
  for (int q = 0; q < 300; ++q) {
    const Vec3 spot(-150 + 360 * unit(rng), 0, 10 + 240 * unit(rng));
    const float radius = q % 3 == 0 ? 0 : 30 * unit(rng);
    t.TreesNear(spot, radius, near);
    ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
    for (uint32_t i = 0; i < trees.size(); ++i) {
      const Vec3 w = t.TreeWorldPosition(trees[i]);
      const float dx = w.x - spot.x, dz = w.z - spot.z;
      if (dx * dx + dz * dz <= radius * radius) {
        ASSERT_TRUE(std::binary_search(near.begin(), near.end(), i)) << "tree " << i << " at spot " << q;
      }
    }
  }
  // The index follows a new list.
  t.SetTreeInstances({trees[7]});
  t.TreesNear(t.TreeWorldPosition(trees[7]), 1, near);
  EXPECT_EQ(near, std::vector<uint32_t>{0});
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

TEST_F(Terrains, ListedTreesKeepTheirKindAndTintAndAKindPastTheListFallsBackToTheFirst) {
  Terrain& t = Load(R"("size": [100, 10, 100], "treeMeshes": ["meshes/a.obj", "meshes/b.obj"],
      "treePositions": [[0.1, 0, 0.1], [0.5, 0, 0.5], [0.9, 0, 0.9]], "treeKinds": [1, 0, 7],
      "treeColors": [[1, 0.5, 0.25, 1]])");
  const auto& trees = t.treeInstances();
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0].kind, 1);
  EXPECT_EQ(trees[1].kind, 0);
  EXPECT_EQ(trees[2].kind, 0) << "kind 7 is not in the list of two";
  EXPECT_FLOAT_EQ(trees[0].color.g, 0.5f);
  EXPECT_EQ(t.TreeMeshName(1), "meshes/b.obj");
  EXPECT_EQ(t.treeKindCount(), 2);
}

// A far tree is drawn as the outline of its own mesh: as wide as its crown where the crown is,
// no wider than its trunk below it, coloured from the texels the mesh's parts use.
class TreeOutlines : public ::testing::Test {
 protected:
  // A ring of `sides` triangles from a ring at (y0, r0) to one at (y1, r1), coloured u.
  static void Frustum(engine::Mesh& m, float y0, float r0, float y1, float r1, float u, int sides = 8) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i < sides; ++i) {
      const float a = 6.2831853f * i / sides;
      m.vertices.push_back({r0 * std::cos(a), y0, r0 * std::sin(a)});
      m.vertices.push_back({r1 * std::cos(a), y1, r1 * std::sin(a)});
      m.uv.push_back({u, 0.5f});
      m.uv.push_back({u, 0.5f});
    }
    for (int i = 0; i < sides; ++i) {
      const uint32_t j = (i + 1) % sides;
      m.indices.insert(m.indices.end(), {base + 2 * i, base + 2 * i + 1, base + 2 * j});
      m.indices.insert(m.indices.end(), {base + 2 * j, base + 2 * i + 1, base + 2 * j + 1});
    }
  }
  // Widest half-width of the outline between two heights, and whether leaves show there.
  static float HalfWidth(const engine::Mesh& o, float y0, float y1, bool* leaves = nullptr, float* u = nullptr) {
    float w = 0;
    for (size_t i = 0; i < o.vertices.size(); ++i)
      if (o.vertices[i].y >= y0 && o.vertices[i].y <= y1 && std::fabs(o.vertices[i].x) > w) {
        w = std::fabs(o.vertices[i].x);
        if (leaves) *leaves = o.uv[i].y > 0.5f;
        if (u) *u = o.vertices[i].z;
      }
    return w;
  }
};

TEST_F(TreeOutlines, AConeOnATrunkGivesAWideCrownOverANarrowStem) {
  engine::Mesh pine;
  Frustum(pine, 0, 0.2f, 2, 0.15f, 0.1f);    // trunk
  Frustum(pine, 1.5f, 1.6f, 7, 0.0f, 0.7f);  // needles
  auto outline = engine::TreeOutline(pine);
  ASSERT_GT(outline->triangleCount(), 0u);
  bool leaves = false;
  float u = 0;
  EXPECT_NEAR(HalfWidth(*outline, 1.5f, 1.6f, &leaves, &u), 1.6f, 0.05f);
  EXPECT_TRUE(leaves);
  EXPECT_FLOAT_EQ(u, 0.7f);
  EXPECT_NEAR(HalfWidth(*outline, 0, 1.4f, &leaves, &u), 0.2f, 0.03f) << "the stem under the crown";
  EXPECT_FALSE(leaves);
  EXPECT_FLOAT_EQ(u, 0.1f);
  EXPECT_LT(HalfWidth(*outline, 6.9f, 7.0f), 0.1f) << "the crown closes to its tip";
  for (const Vec3& v : outline->vertices) EXPECT_LE(v.y, 7.0f + 1e-4f);
}

TEST_F(TreeOutlines, ABareTreeShowsItsStemAndNotABlockOfBranches) {
  engine::Mesh dead;
  Frustum(dead, 0, 0.25f, 5, 0.05f, 0.6f);
  Frustum(dead, 2, 0.1f, 4, 1.8f, 0.6f);  // branches spreading wide
  auto outline = engine::TreeOutline(dead);
  ASSERT_GT(outline->triangleCount(), 0u);
  EXPECT_LT(HalfWidth(*outline, 0, 5), 0.5f);
  for (const auto& uv : outline->uv) EXPECT_EQ(uv.y, 0.0f) << "a bare tree has no leaves to shade round";
}

TEST_F(TreeOutlines, AnEmptyMeshHasNoOutline) {
  EXPECT_EQ(engine::TreeOutline(engine::Mesh())->triangleCount(), 0u);
}

}  // namespace
