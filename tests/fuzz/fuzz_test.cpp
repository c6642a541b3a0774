// Seeded fuzzing in-process: valid automation requests, every kind of data file the game reads and a
// recorded replay, mutated many times over, must each come back as an answer or a log line, never as
// an exception out of the call, a crash or a hang. VARNOK_FUZZ_ITERATIONS scales the run (CI keeps it to a few
// seconds; scripts/test --sanitize runs it longer), VARNOK_FUZZ_SEED picks the draws, and
// VARNOK_FUZZ_TRACE names a file where each case is written before it runs, to find the one that
// brought a run down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/automation_driver.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/input/input_map.h"
#include "engine/input/input_record.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/font_atlas.h"
#include "engine/vehicle/vehicle_setup.h"
#include "game/levels/level_operations.h"
#include "game/localization/text_library.h"
#include "game/records/replay_file.h"
#include "game/records/replay_run.h"
#include "game/records/run_recorder.h"
#include "game/vehicle/route_driver.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;

int Iterations(int base) {
  const char* env = std::getenv("VARNOK_FUZZ_ITERATIONS");
  const double scale = env ? std::atof(env) / 100.0 : 1.0;  // 100 is the CI run
  return std::max(1, static_cast<int>(base * scale));
}

uint32_t Seed() {
  const char* env = std::getenv("VARNOK_FUZZ_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 20261225u;
}

void Trace(const std::string& target, const std::string& input) {
  if (const char* path = std::getenv("VARNOK_FUZZ_TRACE")) std::ofstream(path) << target << "\n" << input << "\n";
}

// Values that have broken loaders before: wrong kinds, numbers at the edges of their types, names
// that leave the asset folder or are too long for the file system.
Json Weird(std::mt19937& rng) {
  static const std::vector<Json> pool = {nullptr,
                                         true,
                                         false,
                                         0,
                                         -1,
                                         1,
                                         2147483648LL,
                                         -2147483649LL,
                                         2000000000,
                                         4294967296LL,
                                         1e30,
                                         -1e30,
                                         1e-30,
                                         0.5,
                                         -0.0,
                                         1e308,
                                         "",
                                         "x",
                                         std::string(300, 'a'),
                                         "../../../etc/passwd",
                                         "/etc/passwd",
                                         "/dev/zero",
                                         "audio/",
                                         Json::array(),
                                         Json::object(),
                                         Json::parse("[[[[[1]]]]]"),
                                         Json::parse(R"({"$id": 5})"),
                                         Json::parse(R"({"$id": "x"})"),
                                         Json::parse("[1, 2, 3]"),
                                         Json::parse(R"([0, 65535])"),
                                         Json::parse("[-5, 1e9]")};
  return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
}

// Every node of a document, parents before children.
void Nodes(Json& j, std::vector<Json*>& out) {
  out.push_back(&j);
  if (j.is_object() || j.is_array())
    for (auto& c : j) Nodes(c, out);
}

// One to three changes to a copy of `doc`.
Json Mutate(const Json& doc, std::mt19937& rng) {
  Json j = doc;
  const int changes = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int c = 0; c < changes; ++c) {
    std::vector<Json*> nodes;
    Nodes(j, nodes);
    Json& n = *nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng)];
    switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
      case 0:
      case 1: n = Weird(rng); break;
      case 2:  // a key dropped
        if (n.is_object() && !n.empty()) {
          auto it = n.begin();
          std::advance(it, std::uniform_int_distribution<size_t>(0, n.size() - 1)(rng));
          n.erase(it.key());
        }
        break;
      case 3:  // an element repeated many times (lists of components, children, wheels)
        if (n.is_array() && !n.empty()) {
          const Json e = n[std::uniform_int_distribution<size_t>(0, n.size() - 1)(rng)];
          for (int i = std::uniform_int_distribution<int>(2, 60)(rng); i > 0; --i) n.push_back(e);
        }
        break;
      case 4:  // a key of an object given a weird value
        if (n.is_object() && !n.empty()) {
          auto it = n.begin();
          std::advance(it, std::uniform_int_distribution<size_t>(0, n.size() - 1)(rng));
          it.value() = Weird(rng);
        }
        break;
      case 5: n = Json::array({n}); break;
      case 6:  // a component given a field its file did not set (counts and sizes a scene leaves alone)
        if (n.is_object() && n.contains("type") && n["type"].is_string())
          if (const engine::TypeInfo* t = engine::Registry::Find(n["type"].get<std::string>()); t && !t->fields.empty())
            n[t->fields[std::uniform_int_distribution<size_t>(0, t->fields.size() - 1)(rng)].name] = Weird(rng);
        break;
    }
  }
  return j;
}

// Text changes on top: a cut, a stray byte, a number nothing can hold.
std::string MutateText(std::string text, std::mt19937& rng) {
  if (text.empty()) return text;
  std::uniform_int_distribution<size_t> at(0, text.size() - 1);
  switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
    case 0: text.resize(at(rng)); break;
    case 1: text[at(rng)] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng)); break;
    case 2: {
      const size_t p = text.find_first_of("0123456789", at(rng));
      if (p != std::string::npos) text.replace(p, 1, "1e999");
      break;
    }
    default: break;  // the document's mutations alone
  }
  return text;
}

Json ReadAsset(const std::string& relative) {
  std::string text;
  engine::Assets::ReadText(relative, text);
  return Json::parse(text, nullptr, false);
}

// A copy of the asset folder to damage one file at a time.
class DataFiles : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::Log::SetStderr(false);
    original_ = engine::Assets::Root();
    root_ = testsupport::MakeTempDir("varnok-fuzz-assets");
    fs::copy(original_, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    engine::Assets::SetRoot(root_);
  }
  void TearDown() override {
    engine::Assets::SetRoot(original_);
    TextLibrary::ResetStatics();
    std::error_code ec;
    fs::remove_all(root_, ec);
    WorldFixture::TearDown();
  }

  // Writes mutations of `relative` and runs `use` on each; nothing may escape it.
  void Fuzz(const std::string& relative, int base, const std::function<void()>& use) {
    const Json doc = ReadAsset(relative);
    ASSERT_FALSE(doc.is_discarded()) << relative;
    std::mt19937 rng(Seed() ^ static_cast<uint32_t>(std::hash<std::string>{}(relative)));
    for (int i = 0, n = Iterations(base); i < n; ++i) {
      const std::string text = MutateText(Mutate(doc, rng).dump(), rng);
      Trace(relative, text);
      std::ofstream(root_ + "/" + relative, std::ios::binary | std::ios::trunc) << text;
      try {
        use();
      } catch (const std::exception& e) {
        ADD_FAILURE() << relative << " case " << i << " let " << e.what() << " escape:\n" << text.substr(0, 2000);
        break;
      }
      engine::Log::ClearCaptured();
    }
    std::ofstream(root_ + "/" + relative, std::ios::trunc) << doc.dump(1);
  }

  std::string original_, root_;
};

TEST_F(DataFiles, ScenesPrefabsAndTrucksNeverEscape) {
  for (const char* scene : {"DrivingRange", "Entry", "Level_1", "Garage"}) {
    Fuzz(std::string("scenes/") + scene + ".json", 40, [&] {
      if (world().LoadSceneNow(scene)) world().RunFrames(3);
    });
  }
  Fuzz("trucks/1.json", 60, [&] {
    engine::vehicle::VehicleSetup setup;
    std::string error;
    if (!engine::vehicle::VehicleSetup::Load("trucks/1.json", setup, error)) return;
    if (world().LoadSceneFromJson("Truck", Json::parse(R"({"objects": [
        {"name": "Ground", "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
        {"name": "Truck", "position": [0, 1, 0], "components": [{"type": "VehicleController", "setupFile": "trucks/1.json"}]}]})")))
      world().RunFrames(20);
  });
}

TEST_F(DataFiles, SettingsFilesNeverEscape) {
  Fuzz("physics.json", 80, [&] {
    const engine::PhysicsSettings s = engine::PhysicsSettings::Load();
    (void)s;
  });
  Fuzz("quality.json", 80, [&] {
    std::string error;
    const Json doc = ReadAsset("quality.json");
    engine::QualitySettings::LoadPresets(doc, error);
    for (int i = -1; i < 8; ++i) engine::QualitySettings::SetQualityLevel(i);
  });
  Fuzz("input.json", 80, [&] { engine::InputMap::Load(); });
  Fuzz("build.json", 80, [&] {
    engine::BuildList list;
    list.Load(root_);
    for (int i = -1; i < list.count() + 1; ++i) list.NameOf(i);
  });
  Fuzz("texts.json", 60, [&] {
    TextLibrary::ResetStatics();
    TextLibrary::Find("en4");
    TextLibrary::Instance().Text("4");
  });
}

TEST_F(DataFiles, FontListsNeverEscape) {
  Fuzz("fonts.json", 12, [&] {
    std::string error;
    engine::ui::FontAtlas::BuildFrom(ReadAsset("fonts.json"), error);
  });
}

class Automation : public testsupport::WorldFixture {};

TEST_F(Automation, MutatedRequestsAlwaysGetOneAnswerLine) {
  engine::Log::SetStderr(false);
  ASSERT_TRUE(world().LoadSceneNow("DrivingRange"));
  const std::vector<Json> valid = {
      Json::parse(R"({"cmd":"frames","n":2})"),
      Json::parse(R"({"cmd":"seconds","s":0.05})"),
      Json::parse(R"({"cmd":"scene"})"),
      Json::parse(R"({"cmd":"find","path":"Truck"})"),
      Json::parse(R"({"cmd":"active","path":"Truck/BedTrigger","value":true})"),
      Json::parse(R"({"cmd":"get","path":"Truck","component":"Rigidbody","field":"mass"})"),
      Json::parse(R"({"cmd":"set","path":"Truck","component":"Rigidbody","field":"drag","value":0.1})"),
      Json::parse(R"({"cmd":"set","path":"Truck","component":"AxisCarController","field":"enabled","value":true})"),
      Json::parse(R"({"cmd":"call","path":"Truck","component":"AxisCarController","handler":"Nothing","arg":1})"),
      Json::parse(R"({"cmd":"static","class":"GameSystem","field":"Timer","value":10})"),
      Json::parse(R"({"cmd":"static","class":"GameSystem","field":"carPrice"})"),
      Json::parse(R"({"cmd":"pref.set","key":"Coins","value":5})"),
      Json::parse(R"({"cmd":"pref.set","key":"Sensitivity","value":0.5,"type":"float"})"),
      Json::parse(R"({"cmd":"pref.get","key":"Coins"})"),
      Json::parse(R"({"cmd":"pref.delete","key":"Coins"})"),
      Json::parse(R"({"cmd":"log"})"),
      Json::parse(R"({"cmd":"help"})"),
      Json::parse(R"({"cmd":"axis","name":"Throttle","value":0.5})"),
      Json::parse(R"({"cmd":"button","name":"Horn","state":"tap"})"),
      Json::parse(R"({"cmd":"key","key":"c","state":"tap"})"),
      Json::parse(R"({"cmd":"pointer","id":0,"phase":"down","x":100,"y":100})"),
      Json::parse(R"({"cmd":"accel","x":0,"y":0,"z":-1})"),
      Json::parse(R"({"cmd":"ads","fill":0.5,"latency":1})"),
      Json::parse(R"({"cmd":"destroy","path":"Truck","component":"AxisCarController"})"),
      Json::parse(R"({"cmd":"destroy","path":"Truck/BedTrigger"})"),
      Json::parse(R"({"cmd":"load","scene":"DrivingRange"})"),
  };
  std::mt19937 rng(Seed());
  for (int i = 0, n = Iterations(1500); i < n; ++i) {
    const Json& base = valid[std::uniform_int_distribution<size_t>(0, valid.size() - 1)(rng)];
    Json req = Mutate(base, rng);
    if (req.is_object() && std::uniform_int_distribution<int>(0, 3)(rng) > 0) req["cmd"] = base["cmd"];
    if (req.is_object() && req.value("cmd", Json()) == "quit") continue;
    const std::string line = MutateText(req.dump(), rng);
    Trace("automation", line);
    bool quit = false;
    std::string answer;
    try {
      answer = app::AnswerLine(world(), line, quit);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "request " << i << " let " << e.what() << " escape: " << line.substr(0, 2000);
      break;
    }
    const Json a = Json::parse(answer, nullptr, false);
    ASSERT_TRUE(a.is_object() && a.contains("ok") && a["ok"].is_boolean()) << line.substr(0, 2000) << "\n" << answer;
    if (a["ok"] == false) {
      ASSERT_TRUE(a.contains("error") && a["error"].is_string()) << answer;
    }
    ASSERT_FALSE(quit);
    engine::Log::ClearCaptured();
  }
}

// A level played by the route driver while, each game second, a random object of the level goes:
// whatever kept a reference to it carries on with the reference empty, and the run still comes
// to an outcome (a finish, or a failure with its reason) in bounded time.
TEST_F(Automation, ALevelLosingARandomObjectEverySecondStillEndsInAResult) {
  engine::Log::SetStderr(false);
  std::mt19937 rng(Seed());
  for (int run = 0, runs = Iterations(4); run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    LevelAutopilot pilot;
    std::string error;
    ASSERT_TRUE(pilot.Start("Level" + std::to_string(1 + run % 10), error)) << error;
    const float limit = LevelAutopilot::kLoadLimit + 300 + LevelAutopilot::kOvertime;
    bool ended = false;
    int destroyed = 0;
    for (int frame = 1; frame <= static_cast<int>(limit * 60) && !ended; ++frame) {
      world().Frame();
      ended = pilot.Update();
      const engine::Scene* scene = world().activeScene();
      if (ended || frame % 60 != 0 || !scene || scene->name().rfind("Level_", 0) != 0) continue;
      bool quit = false;
      const Json listed = Json::parse(app::AnswerLine(world(), R"({"cmd":"objects","name":"*"})", quit));
      std::vector<std::string> paths;
      for (const auto& p : listed["paths"]) {
        engine::Object* o = world().Find(p.get<std::string>());
        if (o && o->scene() == scene) paths.push_back(p.get<std::string>());  // kept hosts are not the level's
      }
      if (paths.empty()) continue;
      const std::string path = paths[std::uniform_int_distribution<size_t>(0, paths.size() - 1)(rng)];
      Trace("destroy", path);
      const Json answer = Json::parse(app::AnswerLine(world(), Json{{"cmd", "destroy"}, {"path", path}}.dump(), quit));
      ASSERT_EQ(answer["ok"], true) << path << ": " << answer.dump();
      ++destroyed;
      engine::Log::ClearCaptured();
    }
    ASSERT_TRUE(ended) << "no outcome within " << limit << " s, " << destroyed << " objects destroyed";
    EXPECT_GT(destroyed, 0);
    const LevelAutopilot::Result& r = pilot.result();
    EXPECT_TRUE(r.finished || !r.reason.empty()) << pilot.Line();
  }
}

// Byte changes for files that are not text: a stretch cut out, bytes flipped, a run of 0xff
// (lengths and counts that claim the world), a piece repeated.
std::string MutateBytes(std::string b, std::mt19937& rng) {
  if (b.empty()) return b;
  std::uniform_int_distribution<size_t> at(0, b.size() - 1);
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0: b.erase(at(rng), std::uniform_int_distribution<size_t>(1, 16)(rng)); break;
    case 1:
      for (int i = std::uniform_int_distribution<int>(1, 4)(rng); i > 0; --i)
        b[at(rng)] ^= static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(rng));
      break;
    case 2: b.insert(at(rng), std::string(std::uniform_int_distribution<size_t>(1, 9)(rng), '\xff')); break;
    case 3: {
      const size_t from = at(rng);
      b.insert(at(rng), b.substr(from, std::uniform_int_distribution<size_t>(1, 32)(rng)));
      break;
    }
    case 4: b.resize(at(rng)); break;
  }
  return b;
}

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);  // little-endian, as the file is written
  return v;
}
void PutU32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A recorded run of a real level, damaged: its header (the level, the settings it lends, the
// clock it starts from) as a document, its input frames byte by byte, or the file's own bytes.
// Each is refused with a reason or played, for a bounded number of frames, to its end.
class Replays : public testsupport::WorldFixture {};

TEST_F(Replays, DamagedReplaysAreRefusedOrPlayedNeverEscape) {
  engine::Log::SetStderr(false);
  engine::Prefs::Open(dataDir());
  engine::Prefs::SetInt("CarNum", 1);
  // A few seconds of a run with the throttle held, recorded as every run is, ended as a finish ends it.
  LevelManager_Functions::LoadLevel("Level1");
  for (int i = 0; i < 600 && !world().Find("Truck"); ++i) world().Frame();
  ASSERT_NE(world().Find("Truck"), nullptr);
  bool quit = false;
  app::AnswerLine(world(), R"({"cmd":"axis","name":"Throttle","value":1})", quit);
  world().RunFrames(90);
  app::AnswerLine(world(), R"({"cmd":"axis","name":"Horizontal","value":-0.5})", quit);
  world().RunFrames(60);
  RunRecorder::Finished();
  ASSERT_TRUE(RunRecorder::lastFinish().has_value());
  std::ifstream in(fs::path(RunRecorder::ReplayFolder()) / RunRecorder::lastFinish()->record.replay, std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // mark, version, header size, frames size, packed size, then header and frames packed together
  constexpr size_t kFixed = 8 + 4 * 4;
  ASSERT_GT(good.size(), kFixed);
  const uint32_t headerSize = U32(good, 12), framesSize = U32(good, 16);
  std::string raw;
  ASSERT_TRUE(engine::DecompressBytes(std::string_view(good).substr(kFixed), size_t{headerSize} + framesSize, raw));
  const Json header = Json::parse(raw.substr(0, headerSize));
  const std::string frames = raw.substr(headerSize);

  std::mt19937 rng(Seed() ^ 0x7e91a7u);
  int played = 0;
  for (int i = 0, n = Iterations(20); i < n; ++i) {
    std::string bytes;
    const int what = std::uniform_int_distribution<int>(0, 2)(rng);
    if (what == 2) {
      bytes = MutateBytes(good, rng);
    } else {
      const std::string h = what == 0 ? Mutate(header, rng).dump() : header.dump();
      const std::string f = what == 1 ? MutateBytes(frames, rng) : frames;
      const std::string packed = engine::CompressBytes(h + f);
      bytes = good.substr(0, kFixed) + packed;
      PutU32(bytes, 12, static_cast<uint32_t>(h.size()));
      PutU32(bytes, 16, static_cast<uint32_t>(f.size()));
      PutU32(bytes, 20, static_cast<uint32_t>(packed.size()));
    }
    Trace("replay", bytes);
    try {
      ReplayFile file;
      std::string error;
      if (!ReplayFile::Decode(bytes, file, error)) continue;
      ReplayRun run;
      if (!run.Start(std::move(file), error)) {
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(engine::Prefs::sandboxed()) << "a refused replay lends nothing";
        continue;
      }
      ++played;
      for (int f = 0; f < 600 && !run.done(); ++f) {
        double delta = -1;
        if (!ReplayRun::NextDelta(delta)) delta = -1;
        world().Frame(delta);
        run.Update();
      }
      run.Stop();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "replay case " << i << " let " << e.what() << " escape";
      break;
    }
    engine::Log::ClearCaptured();
  }
  EXPECT_GT(played, 0) << "some damaged replays are still playable and were played";
}

}  // namespace
