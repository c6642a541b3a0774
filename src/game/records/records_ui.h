#pragma once
// What the player sees of the records: this run's and the best time on the finish menu, and the
// leaderboard screen with the ten best runs of each level, each of which can be watched again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "engine/input/controls.h"
#include "game/records/board_rules.h"
#include "game/records/run_records.h"

namespace engine {
class WebRequest;
}
namespace engine::ui {
class InputField;
class Text;
}

// "1:02.5": minutes, seconds and tenths of game seconds.
std::string FormatRunTime(double seconds);

// On the finish menu: "Your current time" with this run's time, "Your best time" with the level's
// best, drawn gold when this run set it.
class FinishRunTimes : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> CurrentTime;
  engine::Ref<engine::ui::Text> BestTime;
  bool newBest = false;  // what the menu shows now (tests read it)

  void OnTick() override;

 private:
  int64_t shownRecord_ = -1;
};

using GlobalBoardRow = BoardEntry;

// The leaderboard screen: one level per page, its ten best runs (most stars, then fewest seconds,
// then the earlier date), a row's button plays that run's replay. With the online board's address
// set it shows the board's top ten and the player's own rank, "Loading leaderboard" until they
// come, and the player's own runs under an offline line when they cannot; a row of the online
// board downloads that run's replay and plays it. "Race" arms the next row of the online board to be
// raced instead: its ghost (the path the service recorded when it verified the run) is downloaded
// and the level starts with it driving beside the player, in that run's truck. The player's display
// name is set here too.
class LeaderboardScreen : public engine::Behaviour {
 public:
  static constexpr int kRows = 10;
  // Where the online board stands for the page shown.
  enum class Online { Off, Loading, Shown, Offline };
  Online online = Online::Off;
  std::vector<GlobalBoardRow> global;
  int ownRank = 0;  // 0: the player has no run on the board
  engine::Ref<engine::ui::Text> Title;
  engine::Ref<engine::ui::Text> Status;
  engine::Ref<engine::Object> Rows;  // children "Row0".."Row9", each a button with a "Label" text
  // The name the board lists the player under, and what became of the last one submitted.
  engine::Ref<engine::ui::InputField> NameField;
  engine::Ref<engine::ui::Text> NameMessage;
  int Page = 0;                    // index into the catalogue's levels
  std::vector<std::string> levels;
  std::vector<RunRecord> shown;

  void OnStart() override;
  void OnDestroy() override;
  void OnTick() override;  // Escape or the gamepad's B goes back
  void NextPage();
  void PreviousPage();
  void PlayRow(int row);
  engine::Ref<engine::Object> Race;  // the button that arms a race: shown with a board that has runs
  bool racing = false;  // the next row chosen is raced, not watched
  void ArmRace();
  void RaceRow(int row);
  void Back();
  // Stores a valid name (spaces at either end dropped), or says why it cannot be one. True: stored.
  bool SubmitName(const std::string& name);
  // returnTo: the scene the back button returns to (the menu the screen was opened from).
#define VARNOK_LEADERBOARD_SCREEN_STATICS(F, K) F(std::string, returnTo, "MainMenu")
  VARNOK_STATIC_FIELDS(VARNOK_LEADERBOARD_SCREEN_STATICS)
  VARNOK_STATICS_MEMBERS();

 private:
  void Show();
  void ShowLocal(const std::string& level);
  void ShowGlobal(const std::string& level);
  void FillRow(int i, const std::string& text);
  void Cancel();
  // What a row's download brought: the bytes, and the replay path they may be kept beside.
  struct Fetched {
    GlobalBoardRow row;
    std::string level;
    const std::string& bytes;
    std::string replayPath;
  };
  // Downloads `what` ("replay", "ghost") of a row of the online board; `take` uses it and says why
  // it could not (empty: it did), and then the player reads `failure`.
  void FetchRow(int row, const char* what, size_t maxBytes, const std::string& failure,
                const std::function<std::string(const Fetched&)>& take);
  std::shared_ptr<engine::WebRequest> request_;
};

// A button that opens the leaderboard and remembers where from.
class LeaderboardLink : public engine::Behaviour {
 public:
  std::string from = "MainMenu";
  void Open();
};

// The options screen's "Ghost" row: shows and flips the stored switch (on unless set to 0).
class GhostOption : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> Label;
  void OnStart() override;
  void Toggle();

 private:
  void Show();
};

// The options screen's bindings row: every driving action with its keys and gamepad buttons. A
// row's button waits for the next key or gamepad button and binds it; one already used is refused
// with a message; "Restore defaults" goes back to input.json's own.
class BindingsPanel : public engine::Behaviour {
 public:
  // Children "Row0".., each a button with texts "Label" (the action), "Keys", "Buttons" and
  // "Prompt" (while it waits); a row with only "Label" gets all of it in one line.
  engine::Ref<engine::Object> Rows;
  engine::Ref<engine::ui::Text> Message;
  // The panel is a page of its own over the options screen: these are hidden while it is open, so
  // neither a tap nor the keys' navigation reaches a row beneath it.
  std::vector<engine::Ref<engine::Object>> Hides;
  engine::Ref<engine::Object> Opener;  // selected again on closing, where the player left the screen
  engine::Ref<engine::Object> First;   // selected on opening, for the keys and the gamepad
  int waiting = -1;                  // the action waiting for its key or button

  void OnStart() override;
  void OnTick() override;
  void Open();
  void Close();  // also by Escape or the gamepad's B while no row is waiting
  void Listen(int action);
  void RestoreDefaults();
  // Binds as a pressed control would (the tick calls it; tests may too).
  bool Press(const engine::Control& control);

 private:
  void Show();
  int64_t listenFrame_ = 0;
  uint32_t padHeld_ = 0;
};
