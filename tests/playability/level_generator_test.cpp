// The level generator on descriptions of its own: a good one gives the three files of a level,
// the same bytes every time; a faulty one stops with a line naming the file and the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Each test takes a good description, changes some of it, and hands it to the fixture, which
// writes it to a temporary directory and runs the generator as a separate process. The exit code
// and error text come back to the test, and the results are read from the files written. Small
// helpers turn the scene's JSON into route points and distances, so the checks measure the
// geometry of the output instead of calling the generator's code. Runs that are to be compared go
// into differently named output directories.
std::string Generator() { return testsupport::BuiltProgram("tools/varnok_levelgen"); }

std::string Slurp(const fs::path& p) {
  // Binary mode keeps the bytes as they are for the comparisons. A file that cannot be opened
  // reads as empty text, so two missing files would look equal unless their existence is checked
  // first.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Json GoodLevel() {
  // The size of 520 and the 513 samples come back as plain numbers in the tests below (cell
  // spacing, tree positions, height file size), so change them together. The legs of the track add
  // up to about 605 m, which puts a finish at 0.8 near 484 m, inside the permitted 400 m to 2 km.
  return Json::parse(R"({
    "scene": "Level_T", "seed": 5, "size": 520, "samples": 513, "hillHeight": 6, "maxGrade": 0.1,
    "trees": 100, "rocks": 20,
    "track": [[60, 60], [160, 90], [260, 120], [330, 200], [360, 300], [400, 400], [450, 460]],
    "stretches": [{"kind": "bumps", "from": 0.2, "to": 0.3, "height": 0.2},
                  {"kind": "bank", "from": 0.5, "to": 0.7, "side": 1, "offset": 8, "width": 16}],
    "layouts": [{"finishAt": 0.8, "cargo": "crates", "cargoAlt": "sacks"}, {"finishAt": 1, "cargo": "logs"}]
  })");
}

class LevelGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where the tool has not been built the tests are skipped, not failed, and their bodies do not
    // run.
    if (!fs::exists(Generator())) GTEST_SKIP() << "no generator at " << Generator();
    dir_ = testsupport::MakeTempDir("varnok-levelgen");
    fs::create_directories(fs::path(dir_) / "assets" / "levels");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the description, runs the generator into out/, returns its exit code and error output.
  int Generate(const Json& level, std::string& errors, const std::string& out = "out") {
    // The stream is a temporary, closed at the end of this statement, so the description is
    // complete on disk before the generator starts. Writing replaces the previous description,
    // which lets one test generate several times.
    std::ofstream(fs::path(dir_) / "assets" / "levels" / "level_t.json") << level.dump();
    const std::string err = dir_ + "/errors.txt";
    // The quotes keep a path with spaces in one piece for the shell. Error output starts afresh in
    // the file on each run, so it holds the last run's messages only.
    const std::string cmd =
        "'" + Generator() + "' '" + dir_ + "/assets' '" + dir_ + "/" + out + "' > /dev/null 2> '" + err + "'";
    // std::system returns the platform's wait status, which has to be unpacked before it can be
    // compared with an exit code.
    const int rc = testsupport::ExitCode(std::system(cmd.c_str()));
    errors = Slurp(err);
    return rc;
  }
  // Made anew for each test and removed after it; the description, the error text and the output
  // directories all live below it.
  std::string dir_;
};

TEST_F(LevelGenerator, AGoodDescriptionGivesTheSceneItsGroundAndColoursTheSameEveryTime) {
  std::string errors;
  ASSERT_EQ(Generate(GoodLevel(), errors, "a"), 0) << errors;
  ASSERT_EQ(Generate(GoodLevel(), errors, "b"), 0) << errors;
  const fs::path a = fs::path(dir_) / "a", b = fs::path(dir_) / "b";
  for (const char* file : {"scenes/Level_T.json", "terrain/Level_T.raw", "textures/Level_T_ground.png",
                           "textures/ground_grain.png", "meshes/Level_T_water.obj"}) {
    ASSERT_TRUE(fs::exists(a / file)) << file;
    EXPECT_EQ(Slurp(a / file), Slurp(b / file)) << file << " differs between two runs";
  }
  // Two bytes per height sample: 513 x 513 x 2 = 526338.
  EXPECT_EQ(fs::file_size(a / "terrain/Level_T.raw"), 513u * 513u * 2u);
  const Json scene = Json::parse(Slurp(a / "scenes/Level_T.json"));
  int water = 0;
  for (const Json& o : scene["objects"])
    if (o.value("name", "") == "Rivers") water = static_cast<int>(o["children"].size());
  EXPECT_GT(water, 0) << "the bank stretch has its water";
}

// The water a player sees is one flat surface: the volumes that drown the truck carry no look
// (their overlaps showed as jagged edges), and the surface lies over every one of them.
TEST_F(LevelGenerator, TheWaterIsOneSurfaceOverEveryWaterVolume) {
  std::string errors;
  ASSERT_EQ(Generate(GoodLevel(), errors), 0) << errors;
  const fs::path out = fs::path(dir_) / "out";
  const Json scene = Json::parse(Slurp(out / "scenes/Level_T.json"));
  const Json* rivers = nullptr;
  for (const Json& o : scene["objects"])
    if (o.value("name", "") == "Rivers") rivers = &o;
  ASSERT_NE(rivers, nullptr);
  // The x and z of each volume's position, looked up among the mesh's cells at the end.
  std::vector<std::pair<double, double>> volumes;
  std::string surfaceMesh;
  for (const Json& w : (*rivers)["children"]) {
    if (w.value("tag", "") == "Water") {
      EXPECT_FALSE(w.contains("children")) << w.value("name", "") << " has a look of its own";
      volumes.push_back({w["position"][0].get<double>(), w["position"][2].get<double>()});
      continue;
    }
    for (const Json& c : w.value("components", Json::array()))
      if (c.value("type", "") == "MeshRenderer") surfaceMesh = c.value("mesh", "");
  }
  ASSERT_FALSE(volumes.empty());
  ASSERT_EQ(surfaceMesh, "meshes/Level_T_water.obj");

  // The mesh: flat quads, each over one cell of the ground, none twice.
  std::istringstream obj(Slurp(out / surfaceMesh));
  // Vertices in file order. OBJ faces count them from 1, hence the c - 1 below.
  std::vector<std::array<double, 3>> v;
  // Cells already covered, as column and row, each taken from the quad's lowest x and z.
  std::set<std::pair<long, long>> cells;
  // 513 samples bound 512 cells, so a cell is 1.015625 m wide.
  const double spacing = 520.0 / 512;
  int faces = 0;
  for (std::string line; std::getline(obj, line);) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    // The whole first word is compared, so normals ("vn") and texture coordinates ("vt") are
    // passed over.
    if (kind == "v") {
      std::array<double, 3> p{};
      in >> p[0] >> p[1] >> p[2];
      p[0] = -p[0];  // the file is right-handed, the game mirrors x
      v.push_back(p);
    } else if (kind == "f") {
      std::vector<int> corners;
      // stoi stops at the first character that is not a digit, so a corner written "7/2/1" gives
      // its position index, 7.
      for (std::string c; in >> c;) corners.push_back(std::stoi(c));
      ASSERT_EQ(corners.size(), 4u) << line;
      double minX = 1e9, minZ = 1e9;
      for (int c : corners) {
        // Both bounds are fatal and come before the lookups. The first corner is checked on the
        // first pass, so comparing the later ones with it is in range as well.
        ASSERT_GE(c, 1);
        ASSERT_LE(c, static_cast<int>(v.size()));
        EXPECT_DOUBLE_EQ(v[c - 1][1], v[corners[0] - 1][1]) << "a quad that is not level: " << line;
        minX = std::min(minX, v[c - 1][0]);
        minZ = std::min(minZ, v[c - 1][2]);
      }
      // Rounding absorbs decimals lost in the text: a corner written as 101.56 divides to 99.998
      // and still gives cell 100, where floor would give 99.
      EXPECT_TRUE(cells.insert({std::lround(minX / spacing), std::lround(minZ / spacing)}).second)
          << "a cell covered twice";
      ++faces;
    }
  }
  ASSERT_GT(faces, 0);
  // A volume's position may fall anywhere within a cell, so here floor is right: x = 102 divides
  // to 100.43 and lies in cell 100.
  for (const auto& [x, z] : volumes)
    EXPECT_TRUE(cells.count({static_cast<long>(std::floor(x / spacing)), static_cast<long>(std::floor(z / spacing))}))
        << "no water surface over the volume at " << x << ", " << z;
}

// The objects of a generated scene's root named `root`, or none.
const Json* Root(const Json& scene, const std::string& root) {
  // The first match wins. The result points into the scene passed in, which must outlive it.
  for (const Json& o : scene["objects"])
    if (o.value("name", "") == root) return &o;
  return nullptr;
}

// The longer layout's route points (x, z), which run along the track's centre line.
std::vector<std::array<double, 2>> RoutePoints(const Json& scene) {
  std::vector<std::array<double, 2>> out;
  // Layout2 finishes at 1 in the good description and so covers more of the track than Layout1 at
  // 0.8. A scene without it gives an empty list.
  const Json* layout = Root(scene, "Layout2");
  if (!layout) return out;
  for (const Json& c : (*layout)["children"])
    if (c.value("name", "") == "Route")
      for (const Json& p : c["components"][0]["points"]) out.push_back({p[0].get<double>(), p[2].get<double>()});
  return out;
}

// Measures to the points, not to the line between them, so a place beside a gap reads slightly too
// far. With no points the answer is 1e9, which fails any upper limit.
double Nearest(const std::vector<std::array<double, 2>>& points, double x, double z) {
  double best = 1e9;
  for (const auto& p : points) best = std::min(best, std::hypot(p[0] - x, p[1] - z));
  return best;
}

// With no woods at all, the trees still line the track in groups, off its shoulders and near
// enough to be seen from the road.
TEST_F(LevelGenerator, TreesStandAlongTheTrackClearOfItsShoulders) {
  Json level = GoodLevel();
  // With the woods at zero every tree in the scene is a roadside one, so the limits below can be
  // applied to each.
  level["trees"] = 0;
  level["roadsideTrees"] = 150;
  std::string errors;
  ASSERT_EQ(Generate(level, errors), 0) << errors;
  const Json scene = Json::parse(Slurp(fs::path(dir_) / "out" / "scenes/Level_T.json"));
  const Json* terrain = Root(scene, "Terrain");
  ASSERT_NE(terrain, nullptr);
  const Json& trees = (*terrain)["components"][0]["treePositions"];
  const auto route = RoutePoints(scene);
  ASSERT_GT(route.size(), 100u);
  // Not every tree asked for has to find a place: 120 of the 150 are enough, and more than 150 is
  // wrong.
  EXPECT_GE(trees.size(), 120u) << "most of the roadside trees find a place";
  EXPECT_LE(trees.size(), 150u);
  for (const Json& t : trees) {
    // Tree positions are fractions of the ground's size: 0.5 is 260 m.
    const double x = t[0].get<double>() * 520, z = t[2].get<double>() * 520;
    const double d = Nearest(route, x, z);
    // The two limits come to 10 m and 57.5 m from the nearest route point.
    EXPECT_GE(d, 3.5 + 7 - 0.5) << "a tree on the shoulder at " << x << ", " << z;
    EXPECT_LE(d, 3.5 + 48 + 6) << "a roadside tree out of sight of the road at " << x << ", " << z;
  }
  // The counter-check: with both counts at zero no tree is left, so the trees above came from this
  // setting.
  level["roadsideTrees"] = 0;
  ASSERT_EQ(Generate(level, errors, "none"), 0) << errors;
  const Json bare = Json::parse(Slurp(fs::path(dir_) / "none" / "scenes/Level_T.json"));
  EXPECT_TRUE((*Root(bare, "Terrain"))["components"][0]["treePositions"].empty());
}

// Under the water a ford's firm strip looks like the deep pools beside it: stakes in pairs mark
// its two edges, either side of the road and inside the strip, standing out of the water.
TEST_F(LevelGenerator, AFordIsMarkedWithStakesOnBothEdgesOfItsStrip) {
  Json level = GoodLevel();
  // Replaces the whole list, so the bank and its water are gone and the river is the only stretch.
  level["stretches"] = Json::parse(R"([{"kind": "river", "at": 0.3, "width": 14, "crossing": "ford"}])");
  std::string errors;
  ASSERT_EQ(Generate(level, errors), 0) << errors;
  const Json scene = Json::parse(Slurp(fs::path(dir_) / "out" / "scenes/Level_T.json"));
  const Json* rivers = Root(scene, "Rivers");
  ASSERT_NE(rivers, nullptr);
  std::vector<std::array<double, 3>> stakes;
  for (const Json& o : (*rivers)["children"])
    if (o.value("name", "").rfind("FordStake", 0) == 0) {
      EXPECT_NE(o.value("tag", ""), "Water") << "a stake is not water";
      stakes.push_back(
          {o["position"][0].get<double>(), o["position"][1].get<double>(), o["position"][2].get<double>()});
    }
  ASSERT_GE(stakes.size(), 8u);
  ASSERT_EQ(stakes.size() % 2, 0u) << "stakes come in pairs across the road";
  const auto route = RoutePoints(scene);
  // Pairs are taken by order in the scene, 0 with 1, 2 with 3, so the generator must write the two
  // stakes of a pair one after the other.
  for (size_t i = 0; i + 1 < stakes.size(); i += 2) {
    const auto& a = stakes[i];
    const auto& b = stakes[i + 1];
    // Height is left out. Stakes 8 m apart pass, and their midpoint must then lie within 2.5 m of
    // a route point, which rules out a pair set to one side of the road.
    const double across = std::hypot(a[0] - b[0], a[2] - b[2]);
    EXPECT_GT(across, 7.0) << "pair " << i / 2 << " stands on the road";
    EXPECT_LT(across, 10.0) << "pair " << i / 2 << " stands out in the deep water";
    EXPECT_LT(Nearest(route, (a[0] + b[0]) / 2, (a[2] + b[2]) / 2), 2.5) << "pair " << i / 2 << " is off the road";
    EXPECT_NEAR(a[1], b[1], 1e-6);
  }
}

// The setting a description names decides the looks and nothing else: the same ground under
// another sky, other trees and other colours.
TEST_F(LevelGenerator, TheSettingGivesTheLevelItsTreesAndSkyAndLeavesTheGroundItsShape) {
  struct Made {
    Json terrain, sky;
    std::string heights, palette, colours;
  };
  // The setting also names the output directory, so both results stay on disk side by side.
  auto make = [&](const char* setting) {
    Json level = GoodLevel();
    level["setting"] = setting;
    std::string errors;
    // GoogleTest's fatal checks work only in functions returning void, and this lambda returns a
    // value, so a failed run is recorded and carries on.
    EXPECT_EQ(Generate(level, errors, setting), 0) << errors;
    const fs::path out = fs::path(dir_) / setting;
    Made m;
    const Json scene = Json::parse(Slurp(out / "scenes/Level_T.json"));
    for (const Json& o : scene["objects"]) {
      if (o.value("name", "") == "Terrain") m.terrain = o["components"][0];
      if (o.value("name", "") == "Environment") m.sky = o["components"][0]["skybox"]["colors"];
    }
    m.heights = Slurp(out / "terrain/Level_T.raw");
    m.palette = Slurp(out / "textures/Level_T_trees.png");
    m.colours = Slurp(out / "textures/Level_T_ground.png");
    return m;
  };
  const Made snow = make("snow"), canyon = make("canyon");
  EXPECT_EQ(snow.heights, canyon.heights) << "looks never move the ground";
  EXPECT_NE(snow.palette, canyon.palette);
  EXPECT_NE(snow.colours, canyon.colours);
  EXPECT_NE(snow.sky["_SkyTop"], canyon.sky["_SkyTop"]);
  // The distinct kinds in use; the scene lists one kind number per tree.
  auto kinds = [](const Made& m) {
    std::set<int> k;
    for (const Json& v : m.terrain["treeKinds"]) k.insert(v.get<int>());
    return k;
  };
  // Kinds by their place in the terrain's mesh list.
  const Json& meshes = snow.terrain["treeMeshes"];
  // Equal lists mean a kind number names the same mesh in both levels, which lets the lookup below
  // use the snow list for the canyon too.
  ASSERT_EQ(meshes, canyon.terrain["treeMeshes"]);
  auto named = [&](const std::set<int>& k, const std::string& part) {
    for (int i : k)
      if (meshes[i].get<std::string>().find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(named(kinds(snow), "pine")) << "a snowy pass has its pines";
  EXPECT_FALSE(named(kinds(canyon), "pine")) << "no pines in a dry canyon";
  EXPECT_TRUE(named(kinds(canyon), "dead") && named(kinds(canyon), "bush"));
  // Kinds and positions belong together by index, so their counts must agree.
  EXPECT_EQ(snow.terrain["treeKinds"].size(), snow.terrain["treePositions"].size());
  EXPECT_EQ(snow.terrain["treePositions"], canyon.terrain["treePositions"]) << "trees stand where they stood";
  for (const Json& mesh : meshes) EXPECT_TRUE(fs::exists(fs::path(dir_) / "snow" / mesh.get<std::string>())) << mesh;
}

TEST_F(LevelGenerator, AFaultyDescriptionStopsWithTheFileAndTheFault) {
  struct Case {
    const char* what;
    Json patch;  // merged into the good description
    // A piece of the generator's error text, searched for as it stands, so rewording the message
    // there means changing it here.
    const char* message;
  };
  // Each patch breaks one rule. In the first, the track heads out along z = 60 and comes back
  // along z = 250, so a river across the outward leg meets it again. In the second, 0.3 of about
  // 605 m is only some 180 m.
  const Case cases[] = {
      {"a river the road meets twice",
       Json::parse(R"({"track": [[60, 60], [200, 60], [300, 150], [200, 250], [80, 250], [80, 400], [250, 450]],
                       "stretches": [{"kind": "river", "at": 0.15, "width": 14, "crossing": "bridge"}]})"),
       "meets the river"},
      {"a first layout under 400 m", Json::parse(R"({"layouts": [{"finishAt": 0.3}, {"finishAt": 1}]})"),
       "400 m to 2 km"},
      {"an unknown stretch", Json::parse(R"({"stretches": [{"kind": "volcano", "at": 0.5}]})"), "unknown stretch kind"},
      {"a track point off the ground", Json::parse(R"({"track": [[60, 60], [900, 90], [260, 120]]})"),
       "off the ground"},
      {"one layout only", Json::parse(R"({"layouts": [{"finishAt": 1}]})"), "exactly two layouts"},
      {"a river crossed by swimming",
       Json::parse(R"({"stretches": [{"kind": "river", "at": 0.5, "width": 10, "crossing": "swim"}]})"), "bridge"},
      {"a setting no level knows", Json::parse(R"({"setting": "moon base"})"), "unknown setting \"moon base\""},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so no fault carries over into the next.
    Json level = GoodLevel();
    // A merge patch replaces arrays whole and leaves unnamed keys alone: the patch with one layout
    // leaves one, not three, and the track stays good.
    level.merge_patch(c.patch);
    std::string errors;
    // Exactly 1, so a run that ends with some other code does not pass as a reported fault. The
    // checks are not fatal, so one bad case does not hide the rest.
    EXPECT_EQ(Generate(level, errors), 1) << c.what;
    EXPECT_NE(errors.find("level_t.json"), std::string::npos) << c.what << ": " << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
  }
}

}  // namespace
