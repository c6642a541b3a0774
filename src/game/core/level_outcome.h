#pragma once
// How a level attempt ends: the finish trigger, the truck's water sensor, and the outcome
// controller on the level canvas that turns the session state into the finish menu, the fail
// screen and the overlays before them, and runs their buttons.
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

// The finish volume: anything that enters it finishes the level, one second later the finish
// menu is due.
class OnFinishTriggerEnter : public engine::Behaviour {
 public:
  static constexpr float kMenuDelay = 1;
  bool m_forceFinish = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void OnTick() override;
  void FinishMenuDue();

 private:
  void Cross();
  // What came in while the attempt stood failed and has not left: after a continue it is in the
  // finish, so it finishes. Compared by address only, never followed.
  std::vector<engine::Ref<const engine::Collider>> enteredWhileFailed_;
};

// On the truck: notices the first touch of a volume tagged "Water".
class CarUnderWaterCheck : public engine::Behaviour {
 public:
  static constexpr const char* kWaterTag = "Water";
  void OnTriggerEnter(engine::Collider& other) override;
};

// The outcome controller on the level canvas. Its rules run every frame tick in a fixed order:
// water, finish menu due, finish reached, time out, normal play, all cargo lost, cargo on board.
class GameCanvasController : public engine::Behaviour {
 public:
  // How long an overlay stands before the fail screen opens.
  static constexpr float kFailDelay = 2;

  // ---- editor-set: parts of the canvas, each shown or hidden as a whole ----
  engine::Ref<engine::Object> Stars;
  engine::Ref<engine::Object> UI;
  engine::Ref<engine::Object> Controll;
  engine::Ref<engine::Object> ContinueButton;
  engine::Ref<engine::Object> FinishMenu;
  engine::Ref<engine::Object> FailScreen;
  engine::Ref<engine::Object> TimeEnd;
  engine::Ref<engine::Object> CargoLost;
  engine::Ref<engine::Object> TimeEndText;
  engine::Ref<engine::Object> CargoLostText;
  engine::Ref<engine::Object> Star1;
  engine::Ref<engine::Object> Star2;
  engine::Ref<engine::Object> Star3;
  // The overlay shown while the truck sits in water, before the fail screen.
  engine::Ref<engine::Object> WaterOverlay;
  // The fail screen's caption for a truck lost in water, as the other two failures have theirs.
  engine::Ref<engine::Object> WaterText;
  // The overlay and the fail screen's caption for a truck left where it could not go on.
  engine::Ref<engine::Object> StrandedOverlay;
  engine::Ref<engine::Object> StrandedText;
  // ---- editor-set labels ----
  engine::Ref<engine::ui::Text> txtX1Button;
  engine::Ref<engine::ui::Text> txtX2Button;
  engine::Ref<engine::ui::Text> txtX1ContinueButton;
  engine::Ref<engine::ui::Text> txtX2ContinueButton;
  engine::Ref<engine::ui::Text> txtReward;
  engine::Ref<engine::ui::Text> txtProfit;

  // Coins for a finish: the truck's profit times the whole cargo percent, over 100, in integers.
  static int CargoProfit(int carNum, float percentage);

  // ---- button handlers ----
  void OnClickNextX1();
  void OnClickNextX2();
  void OnClickRestart();
  void OnClickContinue();
  // Home from the finish menu or the fail screen. A finish still pays its plain reward: the run
  // was won, and leaving for the menu must not lose what it earned.
  void OnClickMainMenu();
  // ---- delayed and repeating steps ----
  void OpenFailScreen();
  void ShowNoTimeText();
  void ShowCargoLost();
  void OpenWaterFailScreen();
  void OpenStrandedFailScreen();
  void UpdateStars();

  int cargoProfit() const { return cargoProfit_; }
  bool isLevelFinished() const { return isLevelFinished_; }
  bool isAdsCalled() const { return isAdsCalled_; }
  bool inWater() const { return inWater_; }
  bool stranded() const { return stranded_; }
  // The one controller of the level now loaded; nullptr between levels.
  static GameCanvasController* Current();

  void OnCreate() override;
  void OnStart() override;
  void OnTick() override;
  void OnDestroy() override;

 private:
  void ShowFinishMenu();
  void Continue();
  // Credits the coins of this finish once and goes on; a second Next (or a late reward) does nothing.
  void TakeReward(int coins);
  // The end of an attempt that no continue can mend (water, a stranded truck): the overlay goes,
  // the fail screen comes with `caption`, and the failure is reported with `reason`.
  void OpenFinalFailScreen(engine::Object* overlay, engine::Object* caption, const char* reason);
  // Held, failed, and the fail screen due after the overlay: no continue, a continue would leave
  // the truck where it is.
  void FailForGood(engine::Object* overlay, const char* delayedStep);
  bool isLevelFinished_ = false;
  bool isAdsCalled_ = false;
  int cargoProfit_ = 0;
  bool inWater_ = false;
  bool stranded_ = false;
  bool rewardTaken_ = false;
  bool leaving_ = false;
  uint64_t serial_ = 0;
};
