/*
 * Shows the times on the finish menu, the leaderboard, the ghost switch and the key bindings
 * panel. The leaderboard has one page per catalogue level: Show loads the local best runs and, if
 * there is a service address, asks for the online board, falling back to the local runs when that
 * fails. `online` decides which of the two lists a pressed row refers to. One `request_` slot
 * serves the board and the downloads of single runs, so a row press does nothing while either is
 * under way, and turning the page cancels it. Captions come from the text library, with an English
 * fallback.
 */
#include "game/records/records_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_record.h"
#include "engine/net/web_request.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/localization/text_library.h"
#include "game/records/board_rules.h"
#include "game/records/board_uploader.h"
#include "game/records/ghost.h"
#include "game/records/replay_director.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/settings/key_names.h"

namespace fs = std::filesystem;

namespace {

// Ids of text library entries. Each is used through Caption together with its English fallback,
// whose {placeholders} must match the names given to FillIn.
constexpr const char* kBestTimeEntry = "64";
constexpr const char* kCurrentTimeEntry = "65";
constexpr const char* kLoadingEntry = "66";
constexpr const char* kHeadingEntry = "68";
constexpr const char* kOffEntry = "33";
constexpr const char* kGhostEntry = "93";
constexpr const char* kOnEntry = "94";
constexpr const char* kRestoredEntry = "96";
constexpr const char* kPressEntry = "97";
constexpr const char* kLevelEntry = "18_1";
constexpr const char* kNoRunsEntry = "160";
constexpr const char* kNoLevelsEntry = "161";
constexpr const char* kCannotPlayEntry = "162";
constexpr const char* kRowEntry = "163";
constexpr const char* kOfflineEntry = "164";
constexpr const char* kOwnRankEntry = "165";
constexpr const char* kGlobalRowEntry = "166";
constexpr const char* kBoardEmptyEntry = "167";
constexpr const char* kNameSavedEntry = "169";
constexpr const char* kNameLengthEntry = "172";
constexpr const char* kNameCharactersEntry = "173";
constexpr const char* kNameBlankEntry = "174";
constexpr const char* kChooseRaceEntry = "241";
constexpr const char* kCannotRaceEntry = "242";
// Gold marks a new best time; the last two colour the answer to a typed name.
const engine::Color kGold{1.0f, 0.78f, 0.2f, 1};
const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kRefused{1.0f, 0.45f, 0.4f, 1};
const engine::Color kAccepted{0.55f, 0.9f, 0.55f, 1};

// Nothing is kept here: the library is asked on every call, and an entry that comes back empty
// gives the fallback.
std::string Caption(const char* entry, const char* fallback) {
  std::string text = TextLibrary::Instance().Text(entry);
  return text.empty() ? fallback : text;
}

// "Level7" of the catalogue reads as the level select names it: "LEVEL 7" in the player's language.
std::string LevelCaption(const std::string& level) {
  size_t digits = level.size();
  while (digits > 0 && level[digits - 1] >= '0' && level[digits - 1] <= '9') --digits;
  // A name without a trailing number is shown as it stands; "Level12" splits after the fifth
  // character and gives "LEVEL 12".
  if (digits == level.size()) return level;
  return Caption(kLevelEntry, "LEVEL") + " " + level.substr(digits);
}

}  // namespace

std::string FormatRunTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const long tenths = std::lround(seconds * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
}

// ---- finish menu ----------------------------------------------------------------------------------

void FinishRunTimes::OnTick() {
  if (engine::InputPlayback::active()) {
    // A replay's finish: its own time, and the best the player has of that level now.
    if (shownRecord_ == -2 || GameSystem::FinishCrossedGS != 1) return;
    // -2 marks that the replay's times are already written, so the texts are set once and not on
    // every tick.
    shownRecord_ = -2;
    newBest = false;
    const auto best = RunRecorder::BestTime(RunRecorder::LevelPlaying());
    if (CurrentTime)
      CurrentTime->text = Caption(kCurrentTimeEntry, "Your current time") + "  " + FormatRunTime(GameSystem::playTime);
    if (BestTime) {
      BestTime->text = best ? Caption(kBestTimeEntry, "Your best time") + "  " + FormatRunTime(*best) : "";
      BestTime->color = kWhite;
    }
    return;
  }
  // The finish is recorded when the menu first shows; a tick later both times are known.
  const auto& last = RunRecorder::lastFinish();
  // Keyed on the record's id, so the texts are written once for each recorded finish, and nothing
  // happens until there is one.
  if (!last || last->record.id == shownRecord_) return;
  shownRecord_ = last->record.id;
  newBest = last->newBest;
  // With an earlier best of 58.4 a run of 61.2 shows 58.4 in white, while a run of 55.0 shows 55.0
  // in gold. The first run of a level has no earlier best and shows its own time.
  const double best = last->newBest || !last->previousBest ? last->record.seconds : *last->previousBest;
  if (CurrentTime)
    CurrentTime->text = Caption(kCurrentTimeEntry, "Your current time") + "  " + FormatRunTime(last->record.seconds);
  if (BestTime) {
    BestTime->text = Caption(kBestTimeEntry, "Your best time") + "  " + FormatRunTime(best);
    BestTime->color = newBest ? kGold : kWhite;
  }
}

VARNOK_COMPONENT(FinishRunTimes, engine::Behaviour) {
  t.Field("CurrentTime", &FinishRunTimes::CurrentTime)
      .Field("BestTime", &FinishRunTimes::BestTime)
      .Field("newBest", &FinishRunTimes::newBest);
}

// ---- leaderboard ----------------------------------------------------------------------------------

void LeaderboardScreen::OnStart() {
  // Each label, field and button is optional: those the scene leaves unset are skipped here and in
  // the methods below.
  if (Status) Status->text = Caption(kLoadingEntry, "Loading leaderboard");
  if (NameMessage) NameMessage->text = "";
  if (NameField) {
    NameField->characterLimit = kMaxNameLength;
    NameField->SetText(BoardUploader::DisplayName());
    NameField->AddSubmitListener([this](const std::string& name) { SubmitName(name); });
    NameField->AddCancelListener([this] {
      if (NameMessage) NameMessage->text = "";
    });
  }
  // Pages follow the catalogue's order and include levels without runs. With no catalogue the list
  // stays empty, and Show says so.
  levels.clear();
  if (LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind())
    for (const auto& g : catalogue->Groups)
      for (const auto& e : g.SceneObject_) levels.push_back(e.NameScene);
  // Open on the level last played when it has runs, otherwise on the first that has any.
  const auto withRuns = RunRecords::Levels();
  auto has = [&](const std::string& level) {
    return std::find(withRuns.begin(), withRuns.end(), level) != withRuns.end();
  };
  Page = 0;
  const auto& last = RunRecorder::lastFinish();
  // Stops both loops once a page is picked: the first looks for the level of the last recorded
  // finish, the second for the first level with local runs. If neither finds one, page 0 stays.
  bool chosen = false;
  for (size_t i = 0; i < levels.size() && !chosen; ++i)
    if (last && levels[i] == last->record.level) Page = static_cast<int>(i), chosen = true;
  for (size_t i = 0; i < levels.size() && !chosen; ++i)
    if (has(levels[i])) Page = static_cast<int>(i), chosen = true;
  Show();
}

// Rebuilds the whole page for the current `Page`; the page buttons only change the number and
// leave wrapping it to this method.
void LeaderboardScreen::Show() {
  // Hidden until ShowGlobal has online rows, since only those can be raced.
  if (Race) Race->SetActive(false);
  if (levels.empty()) {
    if (Status) Status->text = Caption(kNoLevelsEntry, "No levels");
    return;
  }
  // The remainder of a negative number is negative in C++, hence the added size: with 12 levels
  // page -1 becomes 11, and page 12 becomes 0.
  Page = (Page % static_cast<int>(levels.size()) + static_cast<int>(levels.size())) % static_cast<int>(levels.size());
  const std::string& level = levels[static_cast<size_t>(Page)];
  // Read before the service is asked, so the rows to fall back on are ready if it fails.
  shown = RunRecords::Best(level, kRows);
  if (Title)
    Title->text = Caption(kHeadingEntry, "LEADERBOARDS") + "  -  " + LevelCaption(level) + "  (" +
                  std::to_string(Page + 1) + "/" + std::to_string(levels.size()) + ")";
  // The answer for the page just left must not fill this one, and the slot has to be free for the
  // next request.
  Cancel();
  global.clear();
  ownRank = 0;
  racing = false;
  const std::string address = BoardUploader::ServiceAddress();
  if (address.empty()) {
    online = Online::Off;
    return ShowLocal(level);
  }
  online = Online::Loading;
  if (Status) Status->text = Caption(kLoadingEntry, "Loading leaderboard");
  // Hides the rows of the page before while the new ones load.
  for (int i = 0; i < kRows; ++i) FillRow(i, "");
  engine::WebRequestOptions options;
  options.timeoutSeconds = 10;
  options.maxBodyBytes = 64 * 1024;
  // The callback takes its own copy of the level name, because `level` here is only a reference
  // into `levels`. It also holds `this`, which is why OnDestroy cancels.
  request_ = engine::WebRequest::Get(
      address + "/board/" + level + "?player=" + BoardUploader::PlayerId(), options,
      [this, level](const engine::WebRequest& r) {
        // Frees the slot first, since ArmRace and FetchRow refuse to act while it is taken.
        request_.reset();
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object,
        // so the check below catches it together with failed requests.
        const engine::Json answer = engine::Json::parse(r.text(), nullptr, false);
        if (r.result() != engine::WebResult::Success || !answer.is_object() || !answer.contains("top") ||
            !answer["top"].is_array()) {
          engine::Log::Write("leaderboard: the online board cannot be read (" + std::string(engine::ToString(r.result())) +
                             "); showing the player's own runs");
          online = Online::Offline;
          return ShowLocal(level);
        }
        // A missing field takes its default, but value() throws when a field has the wrong type or
        // a row is not an object. One such row sends the whole page back to the local runs.
        try {
          for (const auto& row : answer["top"]) {
            // Rows beyond those the screen can show are ignored.
            if (static_cast<int>(global.size()) >= kRows) break;
            GlobalBoardRow g;
            g.rank = row.value("rank", 0);
            g.run = row.value("run", 0LL);
            g.name = row.value("name", std::string());
            g.stars = row.value("stars", 0);
            g.truck = row.value("truck", 0);
            g.time = row.value("time", 0.0);
            g.cargo = row.value("cargo", 0.0);
            // The service checks names; a name it should never have sent is not drawn either.
            if (!ValidDisplayName(g.name)) g.name = "?";
            global.push_back(std::move(g));
          }
          if (answer["you"].is_object()) ownRank = answer["you"].value("rank", 0);
        } catch (const std::exception&) {
          online = Online::Offline;
          // Rows read before the bad one are dropped, so no half of a board stays behind.
          global.clear();
          return ShowLocal(level);
        }
        online = Online::Shown;
        ShowGlobal(level);
      });
}

// Empty text hides the row. A row or label missing from the scene is skipped, so a layout may hold
// fewer than kRows.
void LeaderboardScreen::FillRow(int i, const std::string& text) {
  engine::Transform* row = Rows ? Rows->transform().Find("Row" + std::to_string(i)) : nullptr;
  if (!row) return;
  row->object().SetActive(!text.empty());
  if (text.empty()) return;
  if (engine::Transform* label = row->Find("Label"))
    if (auto* t = label->object().GetComponent<engine::ui::Text>()) t->text = text;
}

// Draws from `global` and `ownRank` without asking the service again, so ArmRace can also use it
// to put the status line back.
void LeaderboardScreen::ShowGlobal(const std::string& level) {
  if (Race) Race->SetActive(!global.empty());
  if (Status)
    Status->text = global.empty() ? FillIn(Caption(kBoardEmptyEntry, "No runs of {level} on the board yet"),
                                           {{"level", LevelCaption(level)}})
                   : ownRank > 0 ? FillIn(Caption(kOwnRankEntry, "Your rank: {rank}"), {{"rank", std::to_string(ownRank)}})
                                 : "";
  for (int i = 0; i < kRows; ++i) {
    if (i >= static_cast<int>(global.size())) {
      FillRow(i, "");
      continue;
    }
    const GlobalBoardRow& g = global[static_cast<size_t>(i)];
    char cargo[16];
    // Rounded to a whole percent: 87.6 shows as 88. snprintf cuts an oversized number to the
    // buffer.
    std::snprintf(cargo, sizeof cargo, "%.0f", g.cargo);
    // The place is the rank the service sent, not the row's position on the screen; ShowLocal
    // counts its own rows instead.
    FillRow(i, FillIn(Caption(kGlobalRowEntry, "{place}.   {name}   {time}   {stars}/3 stars   cargo {cargo}%   truck {truck}"),
                      {{"place", std::to_string(g.rank)},
                       {"name", g.name},
                       {"time", FormatRunTime(g.time)},
                       {"stars", std::to_string(g.stars)},
                       {"cargo", cargo},
                       {"truck", std::to_string(g.truck)}}));
  }
}

// Serves both a game without a service and a failed request; only the second adds the offline
// notice. Offline with no runs of Level7, the line reads "Offline: your own best runs  -  No
// finished runs of LEVEL 7 yet".
void LeaderboardScreen::ShowLocal(const std::string& level) {
  std::string status = shown.empty() ? FillIn(Caption(kNoRunsEntry, "No finished runs of {level} yet"),
                                              {{"level", LevelCaption(level)}})
                                     : "";
  if (online == Online::Offline)
    status = Caption(kOfflineEntry, "Offline: your own best runs") + (status.empty() ? "" : "  -  " + status);
  if (Status) Status->text = status;
  for (int i = 0; i < kRows; ++i) {
    if (i >= static_cast<int>(shown.size())) {
      FillRow(i, "");
      continue;
    }
    const RunRecord& r = shown[static_cast<size_t>(i)];
    // "2026-12-25T13:31:53Z" reads as "2026-12-25 13:31".
    const std::string date = r.date.size() >= 16 ? r.date.substr(0, 10) + " " + r.date.substr(11, 5) : r.date;
    char cargo[16];
    std::snprintf(cargo, sizeof cargo, "%.0f", r.cargo);
    FillRow(i, FillIn(Caption(kRowEntry, "{place}.   {time}   {stars}/3 stars   cargo {cargo}%   truck {truck}   {date}"),
                      {{"place", std::to_string(i + 1)},
                       {"time", FormatRunTime(r.seconds)},
                       {"stars", std::to_string(r.stars)},
                       {"cargo", cargo},
                       {"truck", std::to_string(r.truck)},
                       {"date", date}}));
  }
}

void LeaderboardScreen::Cancel() {
  if (request_) request_->Abort();
  request_.reset();
}

// A request's callback holds `this`, so none may be left running when the screen goes.
void LeaderboardScreen::OnDestroy() { Cancel(); }

void LeaderboardScreen::OnTick() {
  // Escape while typing the name puts the name back; only the next one leaves the screen.
  if (engine::Input::GetButtonDown("Cancel") && !engine::ui::InputField::keyboardTaken()) Back();
}

// Trims outer spaces, checks the result and stores it. True only when the name was kept.
bool LeaderboardScreen::SubmitName(const std::string& typed) {
  // For "  Bo b " the first letter is at 2 and the last at 5, so four characters, "Bo b", remain.
  // Inner spaces stay, and input of spaces alone becomes an empty name.
  const size_t first = typed.find_first_not_of(' ');
  const std::string name =
      first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  const NameProblem problem = DisplayNameProblem(name);
  if (problem == NameProblem::None && BoardUploader::SetDisplayName(name)) {
    // Shows the name as stored, without the spaces that were trimmed off.
    if (NameField) NameField->SetText(name);
    if (NameMessage) {
      NameMessage->text = FillIn(Caption(kNameSavedEntry, "Name saved: {name}"), {{"name", name}});
      NameMessage->color = kAccepted;
    }
    return true;
  }
  // The refused name stays in the field for the player to mend; the stored one is unchanged.
  if (NameMessage) {
    // Whatever is neither a wrong character nor a blank name gets the length message, including a
    // name that passed the check here but was turned down by SetDisplayName.
    NameMessage->text = problem == NameProblem::Characters
                            ? Caption(kNameCharactersEntry, "Only Latin letters, digits and spaces")
                        : problem == NameProblem::Blank ? Caption(kNameBlankEntry, "A name needs a letter or a digit")
                                                        : Caption(kNameLengthEntry, "A name needs 3 to 16 characters");
    NameMessage->color = kRefused;
  }
  return false;
}

void LeaderboardScreen::NextPage() {
  ++Page;
  Show();
}

void LeaderboardScreen::PreviousPage() {
  --Page;
  Show();
}

void LeaderboardScreen::ArmRace() {
  // Only the online board's runs have a ghost to give; a second press changes the mind.
  if (online != Online::Shown || global.empty() || request_) return;
  // While armed, PlayRow treats the next row press as a choice of whom to race. Disarming redraws
  // the board, which also restores the rank line.
  racing = !racing;
  if (racing && Status) Status->text = Caption(kChooseRaceEntry, "Choose a run to race");
  else if (!racing) ShowGlobal(levels[static_cast<size_t>(Page)]);
}

// Downloads one part of an online run and hands it to `take`, which returns an empty string on
// success or the reason it failed. `what` is both the last part of the address and a test in the
// callback; only the pointer is captured, so it must be a string literal.
void LeaderboardScreen::FetchRow(int row, const char* what, size_t maxBytes, const std::string& failure,
                                 const std::function<std::string(const Fetched&)>& take) {
  if (online != Online::Shown || row < 0 || row >= static_cast<int>(global.size()) || request_) return;
  // Copied because `global` may be cleared or refilled before the answer arrives.
  const GlobalBoardRow g = global[static_cast<size_t>(row)];
  const std::string level = levels.empty() ? std::string() : levels[static_cast<size_t>(Page)];
  engine::WebRequestOptions options;
  options.timeoutSeconds = 20;
  options.maxBodyBytes = maxBytes;
  if (Status) Status->text = Caption(kLoadingEntry, "Loading leaderboard");
  request_ = engine::WebRequest::Get(
      BoardUploader::ServiceAddress() + "/runs/" + std::to_string(g.run) + "/" + what, options,
      [this, g, level, failure, take, what](const engine::WebRequest& r) {
        request_.reset();
        std::string error;
        if (r.result() != engine::WebResult::Success) {
          error = std::string("the download failed: ") + engine::ToString(r.result());
        } else {
          const fs::path folder = fs::path(engine::Application::persistentDataPath()) / "board" / "downloaded";
          // The error_code overload does not throw. A folder that could not be made shows up as a
          // failed write inside `take`.
          std::error_code ec;
          fs::create_directories(folder, ec);
          // The run's number names the file, so downloading the same run again replaces it and
          // does not pile up copies.
          error = take({g, level, r.text(), (folder / ("run-" + std::to_string(g.run) + ".vrp")).string()});
        }
        // The exact reason goes to the log; the player sees only the translated `failure` text.
        if (!error.empty()) {
          engine::Log::Write("leaderboard: the online run " + std::to_string(g.run) + " cannot be " +
                             (std::string(what) == "ghost" ? "raced" : "played") + ": " + error);
          if (Status) Status->text = failure;
        } else if (Status) {
          Status->text = "";
        }
      });
}

void LeaderboardScreen::RaceRow(int row) {
  // Disarmed whatever happens next, so after a failure the player has to arm the race again before
  // another row is raced.
  racing = false;
  FetchRow(row, "ghost", GhostTrack::kMaxFileBytes, Caption(kCannotRaceEntry, "This run cannot be raced"),
           [](const Fetched& f) -> std::string {
             const std::string path = GhostTrack::PathFor(f.replayPath);
             std::string error;
             GhostTrack track;
             // Kept, then taken back through the reader every ghost file goes through: it came over
             // the network.
             {
               // The inner block closes the stream at its end, so that Read below opens a finished
               // file.
               std::ofstream out(path, std::ios::binary | std::ios::trunc);
               out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
               if (!out) error = "the ghost could not be kept in " + path;
             }
             // Read leaves `error` empty when the file is absent, so that case gets a reason of
             // its own; an empty string would otherwise count as success.
             if (error.empty() && !GhostTrack::Read(path, track, &error) && error.empty()) error = "the ghost is not there";
             if (error.empty() && track.samples.empty()) error = "the ghost has no path";
             std::error_code ec;
             // A ghost that was refused is not left on disk.
             if (!error.empty()) {
               fs::remove(path, ec);
               return error;
             }
             // Handed over before the level starts, because ghosts looks for a raced track once,
             // when the new scene first has a truck.
             ghosts::Race(f.level, f.row.truck, std::move(track));
             if (!RunRecorder::StartLevel(f.level)) {
               // The level will not open, so the waiting race is cleared; otherwise it would stay
               // set for a level nobody started.
               ghosts::Race("", 0, {});
               return "the level " + f.level + " is not in the catalogue";
             }
             engine::Log::Write("leaderboard: racing the ghost of the online run " + std::to_string(f.row.run) + " (" +
                                f.level + ", truck " + std::to_string(f.row.truck) + ")");
             return {};
           });
}

// The row number means different things by state: an online run to race when armed, an online run
// to download and watch when the board is shown, and otherwise an entry of the local list `shown`.
void LeaderboardScreen::PlayRow(int row) {
  if (online == Online::Shown && racing) return RaceRow(row);
  if (online == Online::Shown) {
    // A replay may be at most 4 MiB; the ghost download has its own limit, the one its file reader
    // uses.
    FetchRow(row, "replay", 4u << 20, Caption(kCannotPlayEntry, "This replay cannot be played"),
             [](const Fetched& f) -> std::string {
               // The steps run in order and stop at the first that fails, so bytes that do not
               // decode, or that belong to another level, are never written. A level mismatch sets
               // no error by itself, which is what the last branch is for.
               std::string error;
               ReplayFile file;
               // Checked before it is kept or played: it came over the network.
               if (ReplayFile::Decode(f.bytes, file, error) && file.level == f.level && file.Write(f.replayPath, error))
                 ReplayDirector::Play(f.replayPath, "Leaderboard", error);
               else if (error.empty())
                 error = "the run is of another level";
               return error;
             });
    return;
  }
  if (row < 0 || row >= static_cast<int>(shown.size())) return;
  const RunRecord& r = shown[static_cast<size_t>(row)];
  std::string error;
  // Local records name their replay; ReplayPath turns that name into a path, or returns an empty
  // one.
  if (r.replay.empty()) error = "this run kept no replay";
  else if (const std::string path = RunRecorder::ReplayPath(r.replay, error); !path.empty())
    ReplayDirector::Play(path, "Leaderboard", error);
  if (!error.empty()) {
    engine::Log::Write("leaderboard: the replay of " + r.level + " cannot be played: " + error);
    // The reason is for the log; the player is told in their own language that it cannot be played.
    if (Status) Status->text = Caption(kCannotPlayEntry, "This replay cannot be played");
  }
}

void LeaderboardScreen::Back() { LevelManager_Functions::LoadLevel(returnTo); }

VARNOK_COMPONENT(LeaderboardScreen, engine::Behaviour) {
  using L = LeaderboardScreen;
  t.Field("Title", &L::Title).Field("Status", &L::Status).Field("Rows", &L::Rows).Field("Page", &L::Page);
  t.Field("NameField", &L::NameField).Field("NameMessage", &L::NameMessage).Field("Race", &L::Race);
  t.Handler("NextPage", &L::NextPage)
      .Handler("PreviousPage", &L::PreviousPage)
      .Handler("PlayRow", &L::PlayRow)
      .Handler("ArmRace", &L::ArmRace)
      .Handler("RaceRow", &L::RaceRow)
      .Handler("Back", &L::Back);
}
VARNOK_STATICS_FROM_LIST(LeaderboardScreen, VARNOK_LEADERBOARD_SCREEN_STATICS)

void LeaderboardLink::Open() {
  // Set before the load, and static, so that it is still there for Back once the leaderboard's own
  // scene has replaced this one.
  LeaderboardScreen::returnTo = from;
  LevelManager_Functions::LoadLevel("Leaderboard");
}

VARNOK_COMPONENT(LeaderboardLink, engine::Behaviour) {
  t.Field("from", &LeaderboardLink::from).Handler("Open", &LeaderboardLink::Open);
}

// ---- options ----------------------------------------------------------------------------------------

void GhostOption::OnStart() { Show(); }

// The switch is read when a ghost is placed, so one already driving stays until the next scene. A
// raced ghost ignores it.
void GhostOption::Toggle() {
  engine::Prefs::SetInt(GhostCar::kKey, GhostCar::enabled() ? 0 : 1);
  engine::Prefs::Save();
  Show();
}

void GhostOption::Show() {
  if (Label)
    Label->text = Caption(kGhostEntry, "Ghost") + ": " +
                  (GhostCar::enabled() ? Caption(kOnEntry, "ON") : Caption(kOffEntry, "OFF"));
}

VARNOK_COMPONENT(GhostOption, engine::Behaviour) {
  t.Field("Label", &GhostOption::Label).Handler("Toggle", &GhostOption::Toggle);
}

// ---- bindings -------------------------------------------------------------------------------------

namespace {

// An action with no control of this kind shows "-", so its column is never blank.
std::string Joined(const std::vector<engine::Control>& controls) {
  std::string out;
  for (const auto& c : controls) out += (out.empty() ? "" : ", ") + keynames::KeyOrButtonName(c);
  return out.empty() ? "-" : out;
}

// Bit b stands for button number b, which allows for at most 32 buttons.
uint32_t PadButtonsHeld() {
  uint32_t held = 0;
  for (int b = 0; b < static_cast<int>(engine::GamepadButton::Count); ++b)
    if (engine::Input::GetGamepadButton(static_cast<engine::GamepadButton>(b))) held |= 1u << b;
  return held;
}

}  // namespace

void BindingsPanel::OnStart() { Show(); }

// Redraws every row from the current bindings; called after each change of `waiting` or of a
// binding.
void BindingsPanel::Show() {
  auto textOf = [](engine::Transform* row, const char* name) -> engine::ui::Text* {
    engine::Transform* child = row ? row->Find(name) : nullptr;
    return child ? child->object().GetComponent<engine::ui::Text>() : nullptr;
  };
  const auto& actions = engine::InputBindings::Actions();
  for (size_t i = 0; i < actions.size(); ++i) {
    engine::Transform* row = Rows ? Rows->transform().Find("Row" + std::to_string(i)) : nullptr;
    auto* label = textOf(row, "Label");
    // Actions without a row in the scene are passed over.
    if (!label) continue;
    // `waiting` is -1 when nothing is being bound, which matches no row.
    const bool listening = static_cast<int>(i) == waiting;
    const std::string prompt = Caption(kPressEntry, "press a key or a gamepad button");
    const std::string keys = Joined(engine::InputBindings::KeyControls(i));
    const std::string buttons = Joined(engine::InputBindings::ButtonControls(i));
    auto* keysText = textOf(row, "Keys");
    auto* buttonsText = textOf(row, "Buttons");
    auto* promptText = textOf(row, "Prompt");
    if (!keysText || !buttonsText || !promptText) {
      // A row of one caption says it all on one line.
      label->text = keynames::ActionName(i) + ":  " + (listening ? prompt : keys + "  /  " + buttons);
      continue;
    }
    // The action, its keys and its gamepad buttons in columns; the prompt spans the last two.
    label->text = keynames::ActionName(i);
    keysText->text = listening ? "" : keys;
    buttonsText->text = listening ? "" : buttons;
    promptText->text = listening ? prompt : "";
  }
}

// Starts waiting for a new control for one action. Choosing another row while waiting simply moves
// the wait there.
void BindingsPanel::Listen(int action) {
  if (action < 0 || action >= static_cast<int>(engine::InputBindings::Actions().size())) return;
  waiting = action;
  // The press that chose the row is not the new binding: only what goes down from the next frame.
  listenFrame_ = engine::Time::frameCount;
  // Buttons down at this moment are remembered as old, so holding one does not bind it; it has to
  // be released and pressed again.
  padHeld_ = PadButtonsHeld();
  if (Message) Message->text = "";
  Show();
}

// Binds the control to the waiting action and ends the wait whatever the outcome. True only if it
// was bound; any other outcome is explained in the message.
bool BindingsPanel::Press(const engine::Control& control) {
  if (waiting < 0) return false;
  const size_t action = static_cast<size_t>(waiting);
  const engine::BindOutcome outcome = engine::InputBindings::Bind(action, control);
  if (Message) Message->text = keynames::BindMessage(action, control, outcome);
  // Cleared before Show, so the row goes back from the prompt to its controls.
  waiting = -1;
  Show();
  return outcome.kind == engine::BindOutcome::Kind::Bound;
}

void BindingsPanel::Open() {
  for (engine::Object* o : Hides)
    if (o) o->SetActive(false);
  object().SetActive(true);
  // An unfinished wait from an earlier visit must not catch the first press of this one.
  waiting = -1;
  if (Message) Message->text = "";
  Show();
  // Moves the selection into the panel; it would otherwise stay on something that was just hidden.
  // Close gives it back to Opener.
  if (auto* ui = engine::World::Get().GetSystem<engine::ui::UiSystem>()) ui->SetSelected(First);
}

void BindingsPanel::Close() {
  waiting = -1;
  object().SetActive(false);
  for (engine::Object* o : Hides)
    if (o) o->SetActive(true);
  if (auto* ui = engine::World::Get().GetSystem<engine::ui::UiSystem>()) ui->SetSelected(Opener);
}

void BindingsPanel::OnTick() {
  if (waiting < 0) {
    // Kept current while idle as well, so the snapshot does not go stale between two bindings.
    padHeld_ = PadButtonsHeld();
    if (engine::Input::GetButtonDown("Cancel")) Close();
    return;
  }
  // A row chosen in frame 500 listens from frame 501 on.
  if (engine::Time::frameCount <= listenFrame_) return;
  // Tested before the key loop, so Escape calls off the wait and cannot be bound here. Returning
  // at once also keeps the same press from closing the panel; that takes a second one.
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    waiting = -1;
    if (Message) Message->text = "";
    Show();
    return;
  }
  // Starts at 1, leaving out key code 0. If several keys go down in the same frame, the lowest
  // code wins, and keys come before gamepad buttons.
  for (int k = 1; k < static_cast<int>(engine::KeyCode::Count); ++k)
    if (engine::Input::GetKeyDown(static_cast<engine::KeyCode>(k))) {
      Press({engine::Control::Kind::Key, static_cast<uint16_t>(k)});
      return;
    }
  const uint32_t held = PadButtonsHeld();
  // Buttons down now that were not down before: held 0101 against a remembered 0001 leaves 0100,
  // which is button 2.
  const uint32_t pressed = held & ~padHeld_;
  // Forgets released buttons, so one that was held when listening began can be bound by pressing
  // it again.
  padHeld_ = held;
  for (int b = 0; b < static_cast<int>(engine::GamepadButton::Count); ++b)
    if (pressed & (1u << b)) {
      Press({engine::Control::Kind::GamepadButton, static_cast<uint16_t>(b)});
      return;
    }
}

void BindingsPanel::RestoreDefaults() {
  engine::InputBindings::RestoreDefaults();
  // A wait in progress ends too, so the next press does not alter the bindings just restored.
  waiting = -1;
  if (Message) Message->text = Caption(kRestoredEntry, "Default bindings restored");
  Show();
}

VARNOK_COMPONENT(BindingsPanel, engine::Behaviour) {
  using B = BindingsPanel;
  t.Field("Rows", &B::Rows).Field("Message", &B::Message).Field("waiting", &B::waiting);
  t.Field("Hides", &B::Hides).Field("Opener", &B::Opener).Field("First", &B::First);
  t.Handler("Listen", &B::Listen).Handler("RestoreDefaults", &B::RestoreDefaults);
  t.Handler("Open", &B::Open).Handler("Close", &B::Close);
}
