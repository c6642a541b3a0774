// Height fields read from files: every format the terrain renderer reads, and the terrain's own
// data taken over by its collider.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/terrain.h"
#include "support/world_fixture.h"

using namespace engine;

namespace {

// 3 x 3 samples, row-major: a ridge along the middle column.
const float kGrid[9] = {0, 1, 0, 0, 1, 0, 0, 0.5f, 0};

class HeightMapFiles : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    savedRoot_ = Assets::Root();
    Assets::SetRoot(dataDir());
  }
  void TearDown() override {
    Assets::SetRoot(savedRoot_);
    WorldFixture::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(dataDir()) / name, std::ios::binary) << bytes;
  }
  // Height the physics sees under a local (x, z) of a field placed at the origin.
  static float HitY(float x, float z) {
    RaycastHit hit;
    if (!Physics::Raycast(Vec3(x, 50, z), Vec3(0, -1, 0), 100, LayerMask::kEverything, hit)) return -1;
    return hit.point.y;
  }
  std::string savedRoot_;
};

std::string Raw16(const float* v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const unsigned s = static_cast<unsigned>(v[i] * 65535.0f + 0.5f);
    out.push_back(static_cast<char>(s & 0xff));
    out.push_back(static_cast<char>(s >> 8));
  }
  return out;
}

std::string Pgm8(const float* v) {
  std::string out = "P5\n3 3\n255\n";
  for (int i = 0; i < 9; ++i) out.push_back(static_cast<char>(static_cast<unsigned char>(v[i] * 255.0f + 0.5f)));
  return out;
}

std::string JsonMap(const float* v) {
  Json h = Json::array();
  for (int i = 0; i < 9; ++i) h.push_back(v[i]);
  return Json{{"columns", 3}, {"rows", 3}, {"heights", h}}.dump();
}

TEST_F(HeightMapFiles, EveryFormatGivesTheSameGround) {
  Write("ridge.raw", Raw16(kGrid, 9));
  Write("ridge.pgm", Pgm8(kGrid));
  Write("ridge.json", JsonMap(kGrid));
  for (const char* file : {"ridge.raw", "ridge.pgm", "ridge.json"}) {
    Object* o = world().CreateObject(file);
    auto* field = o->AddComponent<HeightFieldCollider>();
    field->heightMap = file;
    field->SetSize(Vec3(20, 10, 20));  // samples 10 m apart
    // Sample points: on the ridge, beside it, and half way down its far end.
    EXPECT_NEAR(HitY(10, 0.01f), 10, 0.05f) << file;
    EXPECT_NEAR(HitY(0.01f, 10), 0, 0.05f) << file;
    EXPECT_NEAR(HitY(10, 19.99f), 5, 0.05f) << file;
    EXPECT_NEAR(HitY(5, 10), 5, 0.05f) << file << ": between samples the ground is interpolated";
    world().Destroy(o);
    world().RunFrames(1);
  }
}

TEST_F(HeightMapFiles, TerrainColliderTakesTheTerrainsOwnData) {
  Write("ridge.json", JsonMap(kGrid));
  Object* land = world().CreateObject("Land");
  land->transform().SetLocalPosition(Vec3(-10, -2, -10));
  auto* terrain = land->AddComponent<Terrain>();
  terrain->heightMap = "ridge.json";
  terrain->size = Vec3(20, 6, 20);
  terrain->Rebuild();
  land->AddComponent<TerrainCollider>();
  // On the grid lines, where the terrain's smooth sampling and the physics triangles agree.
  for (const Vec3 p : {Vec3(0, 0, -9.99f), Vec3(-7, 0, 0), Vec3(4, 0, 9.99f), Vec3(0, 0, -5)}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(p + Vec3(0, 40, 0), Vec3(0, -1, 0), 100, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.point.y, terrain->SampleHeight(p), 0.05f) << p.x << "," << p.z;
  }
}

TEST_F(HeightMapFiles, MeshFilesMakeConvexHullsAndExactMeshes) {
  // A tetrahedron standing on its base; as a hull its top is a point, as a mesh the same.
  Write("spike.json", R"({"vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1], [0, 2, 0]],
                          "triangles": [0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0]})");
  Object* hull = world().CreateObject("Hull");
  auto* convex = hull->AddComponent<MeshCollider>();
  convex->SetConvex(true);
  convex->mesh = "spike.json";
  Object* exact = world().CreateObject("Exact");
  exact->transform().SetLocalPosition(Vec3(10, 0, 0));
  exact->AddComponent<MeshCollider>()->mesh = "spike.json";
  EXPECT_NEAR(HitY(0, 0), 2, 0.05f);
  EXPECT_NEAR(HitY(10, 0), 2, 0.05f);
  EXPECT_NEAR(HitY(0, -0.5f), 1, 0.05f) << "half way down the front face; a hull keeps a thin margin";
  EXPECT_NEAR(HitY(10, -0.5f), 1, 1e-3f);
  Write("broken.json", R"({"vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 7]})");
  Log::ClearCaptured();
  world().CreateObject("Broken")->AddComponent<MeshCollider>()->mesh = "broken.json";
  HitY(20, 0);
  EXPECT_TRUE(Log::Contains("triangle index out of range"));
}

TEST_F(HeightMapFiles, UnreadableMapsAreLoggedAndLeaveNoGround) {
  Write("short.raw", std::string(5, '\0'));
  struct Case {
    const char* file;
    const char* logged;
  };
  for (const Case& c : {Case{"../outside.raw", "leaves the asset folder"}, Case{"missing.json", "cannot be read"},
                        Case{"short.raw", "must hold columns x rows"}}) {
    Log::ClearCaptured();
    Object* o = world().CreateObject(c.file);
    o->AddComponent<HeightFieldCollider>()->heightMap = c.file;
    EXPECT_EQ(HitY(1, 1), -1) << c.file;
    EXPECT_TRUE(Log::Contains(c.logged)) << c.file;
    world().Destroy(o);
    world().RunFrames(1);
  }
}

}  // namespace
