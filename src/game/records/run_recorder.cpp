#include "game/records/run_recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/static_fields.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_record.h"
#include "engine/platform/build_settings.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/records/board_uploader.h"
#include "game/records/ghost.h"
#include "game/records/records_ui.h"
#include "game/records/replay_file.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  bool active = false;
  ReplayFile file;  // the start; frames and result are filled in at the finish
};

struct State {
  Run run;
  std::optional<RunRecorder::Finish> last;
  // For the reset check: a file compares by its encoding, which holds all it has; a finish by
  // being there and by the record it kept.
  bool operator==(const State& o) const {
    return run.active == o.run.active && run.file.Encode() == o.run.file.Encode() &&
           last.has_value() == o.last.has_value() && (!last || last->record.id == o.last->record.id);
  }
};

State& S() {
  static State s;
  return s;
}

// The result must fit 40 characters with its end mark; the longer of the two formats used here
// makes 20.
std::string UtcNow(const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(engine::WallClock::Now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// The catalogue entry of a level name, with its group and place; null for menus and scenes.
const LevelManager_LevelsGroups::Object_* FindLevel(const std::string& name, std::string& group, int& number) {
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  if (!catalogue) return nullptr;
  for (const auto& g : catalogue->Groups)
    for (size_t i = 0; i < g.SceneObject_.size(); ++i)
      if (g.SceneObject_[i].NameScene == name) {
        group = g.GroupName;
        // Places count from 1, as LevelManager_LevelNum does; ChosenLevel takes the 1 off again.
        number = static_cast<int>(i) + 1;
        return &g.SceneObject_[i];
      }
  return nullptr;
}

// A stored 5 answers 5 to both questions, while a missing key answers 1 and then 2 and falls
// through to the next kind.
ReplayPref Snapshot(const std::string& key) {
  // The store does not say a key's type; asking with two defaults tells a stored int from none.
  if (engine::Prefs::GetInt(key, 1) == engine::Prefs::GetInt(key, 2))
    return {key, "int", std::to_string(engine::Prefs::GetInt(key))};
  if (engine::Prefs::GetFloat(key, 1) == engine::Prefs::GetFloat(key, 2)) {
    char text[32];
    // Nine significant digits are enough for a float to come back as exactly the same value when
    // the replay reads the text.
    std::snprintf(text, sizeof text, "%.9g", engine::Prefs::GetFloat(key));
    return {key, "float", text};
  }
  if (engine::Prefs::GetString(key, "a") == engine::Prefs::GetString(key, "b"))
    return {key, "string", engine::Prefs::GetString(key)};
  return {key, "none", ""};
}

}  // namespace

namespace {

// The argument, group and number come from LevelManager_GS and not from ENTRY, so these must
// already describe the level called NAME. The settings are read now because the player may change
// them before the finish.
void Begin(const std::string& name, const LevelManager_LevelsGroups::Object_& entry, const char* startKind) {
  State& s = S();
  Run run;
  run.active = true;
  ReplayFile& f = run.file;
  f.level = name;
  f.startKind = startKind;
  f.argument = LevelManager_GS::LevelManager_Argument;
  f.group = LevelManager_GS::LevelManager_GroupName;
  f.number = LevelManager_GS::LevelManager_LevelNum;
  f.scene = entry.SceneLoadString;
  f.truck = engine::Prefs::GetInt("CarNum", 1);
  f.build = engine::Application::version();
  for (const std::string& key : ReplayedPrefKeys()) f.prefs.push_back(Snapshot(key));
  // The order counts as well as the names: ReplayRun compares the whole list and refuses a replay
  // when one input was renamed, added or moved.
  for (const auto& d : engine::Input::map().inputs()) f.inputs.push_back(d.name);
  f.bindings = engine::InputBindings::Overrides();
  s.run = std::move(run);
  GhostTrack none;
  // Taking the track empties it into a local that is thrown away.
  ghosts::TakeTrack(none);  // the path of whatever ran before is not this run's
  engine::InputRecorder::Start();
}

}  // namespace

void RunRecorder::LoadRequested(const std::string& name) {
  State& s = S();
  if (engine::InputPlayback::active()) return;
  BoardUploader::Resume();
  std::string group;
  int number = 0;
  const auto* entry = FindLevel(name, group, number);
  if (!entry) {
    // Back to a menu: whatever was being recorded is not a finished run.
    if (s.run.active) engine::InputRecorder::Abort();
    s.run.active = false;
    // Leaving the level ends a race against a board run: the level menu starts it without one.
    ghosts::Race("", 0, {});
    return;
  }
  Begin(name, *entry, ReplayFile::kFromCatalogue);
}

namespace {

// The level playing is the one the level menu chose: its group and place in the catalogue.
const LevelManager_LevelsGroups::Object_* ChosenLevel() {
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  if (!catalogue) return nullptr;
  for (const auto& g : catalogue->Groups) {
    if (g.GroupName != LevelManager_GS::LevelManager_GroupName) continue;
    // Place 7 is index 6; a number of 0 gives -1, which the range check turns away.
    const int i = LevelManager_GS::LevelManager_LevelNum - 1;
    if (i >= 0 && i < static_cast<int>(g.SceneObject_.size())) return &g.SceneObject_[static_cast<size_t>(i)];
  }
  return nullptr;
}

}  // namespace

// A restart names no level, so it is found through the group and number the menu left. The other
// start kind makes the replay reload the scene directly, without the loading scene.
void RunRecorder::Restarted() {
  if (engine::InputPlayback::active()) return;
  if (const auto* entry = ChosenLevel()) Begin(entry->NameScene, *entry, ReplayFile::kFromRestart);
}

std::string RunRecorder::LevelPlaying() {
  const auto* entry = ChosenLevel();
  return entry ? entry->NameScene : std::string();
}

bool RunRecorder::StartLevel(const std::string& name) {
  std::string group;
  int number = 0;
  const auto* entry = FindLevel(name, group, number);
  if (!entry) return false;
  LevelManager_GS::LevelManager_Argument = entry->Argument;
  LevelManager_GS::LevelManager_LevelNum = number;
  LevelManager_GS::LevelManager_GroupName = group;
  LevelManager_Functions::LoadLevel(name);
  return true;
}

// Both are needed: the flag says that a run is wanted, the input recorder whether its frames are
// still being taken.
bool RunRecorder::recording() { return S().run.active && engine::InputRecorder::recording(); }

std::string RunRecorder::currentLevel() { return S().run.active ? S().run.file.level : std::string(); }

void RunRecorder::Finished() {
  State& s = S();
  if (!s.run.active || engine::InputPlayback::active() || engine::Prefs::sandboxed()) return;
  s.run.active = false;
  if (!engine::InputRecorder::recording()) return;
  ReplayFile& f = s.run.file;
  f.start = engine::InputRecorder::start();
  f.frames = engine::InputRecorder::Stop();
  f.result.frames = engine::InputRecorder::frames();
  f.date = UtcNow("%Y-%m-%dT%H:%M:%SZ");
  f.result.finished = true;
  f.result.stars = GameSystem::YouHaveStarsGS;
  f.result.cargo = GameSystem::trigerCountPercentageGS;
  f.result.time = GameSystem::playTime;
  f.result.continues = GameSystem::ContinueCount;
  if (engine::World* w = engine::World::Current())
    if (engine::Object* truck = w->Find("Truck"))
      if (auto* body = truck->GetComponent<engine::Rigidbody>()) {
        f.result.position = body->position();
        f.result.rotation = body->rotation();
      }

  // The replay first: the record names it.
  std::string name;
  const std::string folder = ReplayFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string stem = f.level + "-" + UtcNow("%Y%m%d-%H%M%S");
  for (int n = 0; n < 1000; ++n) {
    name = stem + (n ? "-" + std::to_string(n) : std::string()) + ".vrp";
    if (!fs::exists(fs::path(folder) / name, ec)) break;
  }
  std::string error;
  if (!f.Write((fs::path(folder) / name).string(), error)) {
    engine::Log::Write("records: the replay of " + f.level + " was not kept: " + error);
    name.clear();
  } else {
    GhostTrack path;
    ghosts::TakeTrack(path);
    if (!path.Write(GhostTrack::PathFor((fs::path(folder) / name).string())))
      engine::Log::Write("records: the ghost's path of " + f.level + " was not kept");
  }

  Finish finish;
  finish.previousBest = BestTime(f.level);
  RunRecord& r = finish.record;
  r.level = f.level;
  r.truck = f.truck;
  r.seconds = f.result.time;
  r.cargo = f.result.cargo;
  r.stars = f.result.stars;
  r.continues = f.result.continues;
  r.date = f.date;
  r.replay = name;
  finish.newBest = !finish.previousBest || r.seconds < *finish.previousBest;
  RunRecords::Add(r);
  s.last = finish;
  engine::Log::Write("records: " + r.level + " finished in " + std::to_string(r.seconds) + " s" +
                     (finish.newBest ? " (a new best)" : "") + (name.empty() ? "" : ", replay " + name));
  // Queued before pruning: the online board gets its own copy whatever the local folder keeps.
  if (!name.empty()) BoardUploader::QueueRun((fs::path(folder) / name).string());
  PruneReplays();
}

const std::optional<RunRecorder::Finish>& RunRecorder::lastFinish() { return S().last; }

std::optional<double> RunRecorder::BestTime(const std::string& level) {
  std::optional<double> best;
  for (const auto& r : RunRecords::Best(level, 1 << 20))
    if (!best || r.seconds < *best) best = r.seconds;
  return best;
}

std::string RunRecorder::ReplayFolder() {
  return (fs::path(engine::Application::persistentDataPath()) / "replays").string();
}

std::string RunRecorder::ReplayPath(const std::string& name, std::string& error) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    error = "the record's replay \"" + engine::Assets::PrintableName(name) +
            "\" is not a file name in the replay folder";
    return {};
  }
  return (fs::path(ReplayFolder()) / name).string();
}

int RunRecorder::ReplaysKept() {
  constexpr int kDefault = 50;
  const double n = engine::BuildSettings::GetNumber("replays_kept", kDefault);
  return std::isfinite(n) && n >= 0 && n <= 1e6 ? static_cast<int>(n) : kDefault;
}

void RunRecorder::PruneReplays() {
  // Without the file the records of earlier runs are unknown, and with them what must stay.
  if (!engine::Prefs::persistent()) return;
  const fs::path folder = ReplayFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;

  // What stays whatever its age: every run the leaderboard shows (the ghost drives the first of
  // each level) and each truck's best of each level. Runs only ever drop down the board, so a run
  // pruned once is never asked for again.
  std::set<std::string> keep;
  std::map<std::string, int> shown;
  std::set<std::pair<std::string, int>> trucks;
  for (const RunRecord& r : RunRecords::All()) {
    const bool onBoard = shown[r.level]++ < LeaderboardScreen::kRows;
    const bool truckBest = trucks.insert({r.level, r.truck}).second;
    if (!r.replay.empty() && (onBoard || truckBest)) keep.insert(r.replay);
  }

  struct Run {
    fs::file_time_type time;
    std::string name;
  };
  std::vector<Run> runs;
  // A part older than this belongs to no write under way: it is what a kill or a full disk left.
  constexpr auto kStalePart = std::chrono::minutes(1);
  const auto now = fs::file_time_type::clock::now();
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const std::string file = it->path().filename().string();
    const auto time = it->last_write_time(fileEc);
    if (fileEc) continue;
    if (file.ends_with(".part")) {
      if (now - time > kStalePart && fs::remove(it->path(), fileEc)) ++removed;
    } else if (file.ends_with(".vrp")) {
      runs.push_back({time, file});
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.time != b.time ? a.time > b.time : a.name > b.name; });
  const size_t latest = static_cast<size_t>(ReplaysKept());
  for (size_t i = latest; i < runs.size(); ++i) {
    if (keep.count(runs[i].name)) continue;
    std::error_code fileEc;
    const fs::path path = folder / runs[i].name;
    if (fs::remove(path, fileEc)) ++removed;
    fs::remove(GhostTrack::PathFor(path.string()), fileEc);
  }
  if (removed > 0)
    engine::Log::Write("records: removed " + std::to_string(removed) + " old replay file" + (removed == 1 ? "" : "s") +
                       " (kept the latest " + std::to_string(latest) +
                       ", the leaderboard's and each truck's best of each level)");
}

// Forgets both the run under way and the last finish; recording() is false from then on, until the
// next Begin.
void RunRecorder::ResetStatics() { S() = State{}; }

VARNOK_STATICS(RunRecorder) { engine::DescribeStateStruct(s, &S, &RunRecorder::ResetStatics); }
