// Whatever sits where the game reads a file (a FIFO, a link to a device, a folder, a file far too
// large) or whatever name a data file gives (one holding a NUL), every reader refuses it at once with
// one log line and goes on as if the file were missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_map.h"
#include "engine/physics/physics.h"
#include "engine/platform/build_settings.h"
#include "engine/render/texture.h"
#include "engine/ui/font_atlas.h"
#include "game/records/records_ui.h"
#include "game/records/replay_director.h"
#include "game/records/run_recorder.h"
#include "game/records/run_records.h"
#include "game/vehicle/route_driver.h"
#include "records_fixture.h"

namespace fs = std::filesystem;

namespace {

enum class Hostile { Fifo, LinkToDevZero, Folder, Huge, NulInName };

const char* Describe(Hostile h) {
  switch (h) {
    case Hostile::Fifo: return "a FIFO";
    case Hostile::LinkToDevZero: return "a link to /dev/zero";
    case Hostile::Folder: return "a folder";
    case Hostile::Huge: return "a 300 MB file";
    case Hostile::NulInName: return "a name holding a NUL";
  }
  return "?";
}

// Puts the hostile thing at `path`. A name with a NUL needs nothing on disk: what it would reach
// if cut at the NUL is a plain, valid file, so only the check on the name refuses it.
void Make(Hostile h, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  switch (h) {
    case Hostile::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; break;
    case Hostile::LinkToDevZero: fs::create_symlink("/dev/zero", path); break;
    case Hostile::Folder: fs::create_directories(path); break;
    case Hostile::Huge:
      std::ofstream(path).put('x');
      fs::resize_file(path, uintmax_t{300} << 20);  // sparse: no disk is filled
      break;
    case Hostile::NulInName: break;
  }
}

// A name from data without its folder and ".json": what scenes and prefabs are asked for by.
std::string Bare(const std::string& given) {
  std::string name = given.substr(given.find('/') + 1);
  return name.erase(name.find(".json"), 5);
}

class HostileFiles : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    assets_ = testsupport::MakeTempDir("varnok-hostile-assets");
    projectAssets_ = engine::Assets::Root();
  }
  void TearDown() override {
    engine::Assets::SetRoot(projectAssets_);
    fs::remove_all(assets_);
    RecordsFixture::TearDown();
  }

  // A reader: where its file lies, the name it is given, and the words of its refusal line. A
  // reader whose file name is fixed by the game takes no name from data, so a NUL cannot reach it.
  struct Reader {
    const char* what;
    bool ownAssets;         // reads from an asset folder of the test's own, not the project's
    std::string folder;     // relative to the asset root or the data folder
    std::string fixedName;  // empty: the case names the file
    const char* refusal;    // a fragment of the refusal line, which also names the file
    std::function<void(HostileFiles&, const std::string& name)> read;
  };

  void PlayRecordedRow(const std::string& replayName) {
    RunRecord r;
    r.level = "Level1";
    r.truck = 1;
    r.seconds = --seconds_;  // the newest row is the best, so it is the one shown first
    r.stars = 3;
    r.date = "2026-12-25T13:14:25Z";
    r.replay = replayName;
    ASSERT_TRUE(RunRecords::Add(r));
    ASSERT_TRUE(world().LoadSceneNow("Leaderboard"));
    world().Frame();
    world().Frame();
    auto* screen = world().FindObjectOfType<LeaderboardScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->shown.empty());
    screen->PlayRow(0);
  }

  void StartLevelWithBest(const std::string& replayName) {
    RunRecord r;
    r.level = "Level1";
    r.truck = 1;
    r.seconds = --seconds_;  // the best there is
    r.stars = 3;
    r.date = "2026-12-25T13:14:25Z";
    r.replay = replayName;
    ASSERT_TRUE(RunRecords::Add(r));
    LevelAutopilot pilot;
    std::string error;
    ASSERT_TRUE(pilot.Start("Level1", error)) << error;
    for (int i = 0; i < 240 && !world().Find("Truck"); ++i) world().Frame();
    ASSERT_NE(world().Find("Truck"), nullptr);
    for (int i = 0; i < 5; ++i) world().Frame();
  }

  std::vector<Reader> Readers() {
    const auto scene = [](const char* heightKind, const std::string& name) {
      return std::string(R"({"objects": [{"name": "Ground", "components": [{"type": ")") + heightKind +
             R"(", "heightMap": )" + engine::Json(name).dump() + "}]}]}";
    };
    return {
        {"a replay named by a leaderboard row", false, "replays", "", "cannot be played",
         [](HostileFiles& t, const std::string& name) { t.PlayRecordedRow(name); }},
        {"the ghost of the best run", false, "replays", "best.vrp.ghost", "has no ghost",
         [](HostileFiles& t, const std::string&) { t.StartLevelWithBest("best.vrp"); }},
        {"the player's key bindings", false, "", engine::InputBindings::kFile, "the default bindings are used",
         [](HostileFiles&, const std::string&) { engine::InputBindings::Load(); }},
        {"a picture", true, "textures", "", "cannot be loaded",
         [](HostileFiles&, const std::string& name) { engine::Texture2D::Load(name); }},
        {"a terrain's height map", true, "", "", "height map '",
         [scene](HostileFiles& t, const std::string& name) {
           t.world().LoadSceneFromJson("Hostile", engine::Json::parse(scene("Terrain", name)));
         }},
        {"a ground collider's height map", true, "", "", "height map \"",
         [scene](HostileFiles& t, const std::string& name) {
           t.world().LoadSceneFromJson("Hostile", engine::Json::parse(scene("HeightFieldCollider", name)));
           for (int i = 0; i < 3; ++i) t.world().Frame();
         }},
        {"a sound clip", true, "audio", "", "audio: ",
         [](HostileFiles&, const std::string& name) { engine::AudioClip::Load(name); }},
        {"a font file", true, "fonts", "", "its characters will show as boxes",
         [this](HostileFiles&, const std::string& name) {
           std::string error;
           engine::ui::FontAtlas::BuildFrom(
               {{"fonts", {{{"file", (fs::path(assets_) / name).string()}, {"ranges", {"latin"}}}}}}, error);
         }},
        {"a scene", true, "scenes", "", "LoadScene ",
         [](HostileFiles& t, const std::string& name) { t.world().LoadSceneNow(Bare(name)); }},
        {"a prefab", true, "prefabs", "", "Instantiate prefab ",
         [](HostileFiles& t, const std::string& name) { t.world().InstantiatePrefab(Bare(name)); }},
        {"the build settings", true, "", "build_settings.json", "outside services run unconfigured",
         [](HostileFiles&, const std::string&) {
           engine::BuildSettings::Reload();
           engine::BuildSettings::Get("store_url_ios");
         }},
        {"the physics settings", true, "", "physics.json", "using the default physics settings",
         [](HostileFiles&, const std::string&) { engine::PhysicsSettings::Load(); }},
        {"the input map", true, "", "input.json", "no named inputs are mapped",
         [](HostileFiles&, const std::string&) { engine::InputMap::Load("input.json"); }},
        {"the layer names", true, "", "layers.json", "using the built-in names",
         [](HostileFiles&, const std::string&) { engine::Layers::Load(""); }},
    };
  }

  std::string assets_;
  std::string projectAssets_;
  double seconds_ = 1000;
};

TEST_F(HostileFiles, EveryReaderRefusesWhatIsNoPlainFileOfItsSizeWithOneLineAndGoesOn) {
  const Hostile kinds[] = {Hostile::Fifo, Hostile::LinkToDevZero, Hostile::Folder, Hostile::Huge, Hostile::NulInName};
  int n = 0;
  for (const Reader& reader : Readers()) {
    for (const Hostile h : kinds) {
      if (h == Hostile::NulInName && !reader.fixedName.empty()) continue;
      SCOPED_TRACE(std::string(reader.what) + " that is " + Describe(h));
      const std::string root = reader.ownAssets ? assets_ : dataDir();
      // Each case its own file, so no case meets what another left.
      std::string name = reader.fixedName.empty() ? "hostile" + std::to_string(++n) + ".json" : reader.fixedName;
      if (reader.what == std::string("a picture")) name = "hostile" + std::to_string(n) + ".png";
      if (reader.what == std::string("a sound clip")) name = "hostile" + std::to_string(n) + ".wav";
      const std::string relative = reader.folder.empty() ? name : reader.folder + "/" + name;
      const std::string path = (fs::path(root) / relative).string();
      if (h == Hostile::NulInName) {
        // Cut at the NUL, the name is a plain file that would be read: only the check stops it.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "{}";
      } else {
        fs::remove_all(path);
        Make(h, path);
      }
      const std::string given = h == Hostile::NulInName ? std::string(reader.folder == "replays" ? name : relative) +
                                                              std::string("\0/../../x", 9)
                                : reader.folder == "replays" ? name
                                                             : relative;
      if (reader.ownAssets) engine::Assets::SetRoot(assets_);
      engine::Log::ClearCaptured();
      const auto start = std::chrono::steady_clock::now();
      reader.read(*this, given);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      engine::Assets::SetRoot(projectAssets_);
      const std::string stem = name.substr(0, name.find('.'));
      int refusals = 0;
      std::string lines;
      for (const std::string& line : engine::Log::Captured()) {
        lines += line + "\n";
        if (line.find(reader.refusal) != std::string::npos && line.find(stem) != std::string::npos) ++refusals;
      }
      EXPECT_EQ(refusals, 1) << lines;
      EXPECT_LT(seconds, 2.0);
      if (h != Hostile::NulInName) fs::remove_all(path);
      // The leaderboard and the level leave a replay or a level running: start the next case afresh.
      if (!reader.ownAssets) RestartWorld();
    }
  }
  // The font case left the stand-in font; later tests of this process lay text out with the real one.
  std::string fonts, error;
  ASSERT_TRUE(engine::Assets::ReadText("fonts.json", fonts, &error)) << error;
  EXPECT_TRUE(engine::ui::FontAtlas::BuildFrom(engine::Json::parse(fonts), error)) << error;
}

}  // namespace
