#include "game/core/level_outcome.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/ui/text.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/localization/text_library.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics_events.h"
#include "game/records/run_recorder.h"
#include "game/services/remote_config.h"
#include "game/session/game_system.h"
#include "game/session/level_request.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(OnFinishTriggerEnter, engine::Behaviour) {
  t.Field("m_forceFinish", &OnFinishTriggerEnter::m_forceFinish)
      .Handler("FinishMenuDue", &OnFinishTriggerEnter::FinishMenuDue);
}

VARNOK_COMPONENT(CarUnderWaterCheck, engine::Behaviour) {}

// No filter on what enters: a cargo piece thrown over the line reaches the finish as well. An
// attempt that has already failed (the overlay before the fail screen, the fail screen itself)
// cannot be finished any more: the truck coasting over the line then must not open the finish
// menu on top of the fail screen. After a continue the attempt runs again and the line counts.
void OnFinishTriggerEnter::OnTriggerEnter(engine::Collider& other) {
  if (GameSystem::FinishCrossedGS == 1) return;
  if (GameSystem::IsGameOver) {
    enteredWhileFailed_.push_back(&other);
    return;
  }
  Cross();
}

void OnFinishTriggerEnter::OnTriggerLeave(engine::Collider& other) { std::erase(enteredWhileFailed_, &other); }

void OnFinishTriggerEnter::Cross() {
  enteredWhileFailed_.clear();
  GameSystem::FinishCrossedGS = 1;
  Invoke("FinishMenuDue", kMenuDelay);
}

void OnFinishTriggerEnter::OnTick() {
  if (m_forceFinish) GameSystem::LevelFinishedGS = 1;
  // A continue let the attempt run again with the truck (or a piece) already over the line.
  if (!enteredWhileFailed_.empty() && !GameSystem::IsGameOver && GameSystem::FinishCrossedGS != 1) Cross();
}

void OnFinishTriggerEnter::FinishMenuDue() { GameSystem::LevelFinishedGS = 1; }

// Never set back during the level: the water ends the attempt (see GameCanvasController).
void CarUnderWaterCheck::OnTriggerEnter(engine::Collider& other) {
  if (other.object().CompareTag(kWaterTag)) GameSystem::CarUnderWater = true;
}

// ---- GameCanvasController ----------------------------------------------------------------------

VARNOK_COMPONENT(GameCanvasController, engine::Behaviour) {
  t.Field("Stars", &GameCanvasController::Stars)
      .Field("UI", &GameCanvasController::UI)
      .Field("Controll", &GameCanvasController::Controll)
      .Field("ContinueButton", &GameCanvasController::ContinueButton)
      .Field("FinishMenu", &GameCanvasController::FinishMenu)
      .Field("FailScreen", &GameCanvasController::FailScreen)
      .Field("TimeEnd", &GameCanvasController::TimeEnd)
      .Field("CargoLost", &GameCanvasController::CargoLost)
      .Field("TimeEndText", &GameCanvasController::TimeEndText)
      .Field("CargoLostText", &GameCanvasController::CargoLostText)
      .Field("Star1", &GameCanvasController::Star1)
      .Field("Star2", &GameCanvasController::Star2)
      .Field("Star3", &GameCanvasController::Star3)
      .Field("WaterOverlay", &GameCanvasController::WaterOverlay)
      .Field("WaterText", &GameCanvasController::WaterText)
      .Field("StrandedOverlay", &GameCanvasController::StrandedOverlay)
      .Field("StrandedText", &GameCanvasController::StrandedText)
      .Field("txtX1Button", &GameCanvasController::txtX1Button)
      .Field("txtX2Button", &GameCanvasController::txtX2Button)
      .Field("txtX1ContinueButton", &GameCanvasController::txtX1ContinueButton)
      .Field("txtX2ContinueButton", &GameCanvasController::txtX2ContinueButton)
      .Field("txtReward", &GameCanvasController::txtReward)
      .Field("txtProfit", &GameCanvasController::txtProfit)
      .Handler("OnClickNextX1", &GameCanvasController::OnClickNextX1)
      .Handler("OnClickNextX2", &GameCanvasController::OnClickNextX2)
      .Handler("OnClickRestart", &GameCanvasController::OnClickRestart)
      .Handler("OnClickContinue", &GameCanvasController::OnClickContinue)
      .Handler("OnClickMainMenu", &GameCanvasController::OnClickMainMenu)
      .Handler("OpenFailScreen", &GameCanvasController::OpenFailScreen)
      .Handler("ShowNoTimeText", &GameCanvasController::ShowNoTimeText)
      .Handler("ShowCargoLost", &GameCanvasController::ShowCargoLost)
      .Handler("OpenWaterFailScreen", &GameCanvasController::OpenWaterFailScreen)
      .Handler("OpenStrandedFailScreen", &GameCanvasController::OpenStrandedFailScreen)
      .Handler("UpdateStars", &GameCanvasController::UpdateStars);
}

namespace {

using GS = LevelManager_GS;

void Show(engine::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}

bool Shown(const engine::Object* o) { return o && o->activeSelf(); }

void SetLabel(engine::ui::Text* label, const std::string& value) {
  if (label) label->text = value;
}

// The controller whose level is loaded now, by serial number: an advertisement's answer may come
// after the level was left, and must then find nobody rather than a destroyed controller.
GameCanvasController* g_current = nullptr;
uint64_t g_currentSerial = 0;
uint64_t g_lastSerial = 0;

}  // namespace

GameCanvasController* GameCanvasController::Current() { return g_current; }

int GameCanvasController::CargoProfit(int carNum, float percentage) {
  const int profit = carNum >= 0 && carNum < static_cast<int>(GameSystem::carProfit.size())
                         ? GameSystem::carProfit[static_cast<size_t>(carNum)]
                         : 0;
  // Truncated toward zero, as the whole percent the menu prints.
  const int p = percentage > -2147483648.0f && percentage < 2147483647.0f ? static_cast<int>(percentage) : 0;
  return profit * p / 100;
}

void GameCanvasController::OnCreate() {
  GameSystem::IsCarStoped = false;
  GameSystem::IsGameOver = false;
  GameSystem::FinishCrossedGS = 0;
  GameSystem::ContinueCount = 0;
  serial_ = ++g_lastSerial;
  g_current = this;
  g_currentSerial = serial_;
}

void GameCanvasController::OnDestroy() {
  if (g_current == this) {
    g_current = nullptr;
    g_currentSerial = 0;
  }
}

void GameCanvasController::OnStart() {
  Show(ContinueButton, false);
  Show(CargoLost, false);
  Show(TimeEnd, false);
  Show(WaterOverlay, false);
  Show(StrandedOverlay, false);
  UpdateStars();
  InvokeRepeating("UpdateStars", 1, 1);
  // The grade is still the last level's until the cargo counter's first tick; delayed calls run
  // after the ticks, so this one shows this level's grade from the first frame, not a second late.
  Invoke("UpdateStars", 0);
  GameSystem::FinishCrossedGS = 0;
  AnalyticsEvents::LevelStart(GameSystem::IsLevelRestarted);
}

void GameCanvasController::UpdateStars() {
  const int stars = GameSystem::YouHaveStarsGS;
  if (stars < 0 || stars > 3) return;  // not a grade: the stars stay as they are
  engine::Object* const shown[] = {Star1, Star2, Star3};
  engine::ShowOnly(shown, stars - 1);
}

void GameCanvasController::OnTick() {
  // 1. Water. The truck stays where it sank and the attempt is over: held, failed, and the fail
  // screen follows the overlay without a continue (a continue would leave it in the water). A
  // finish already crossed wins.
  const bool mayFail = !isLevelFinished_ && GameSystem::FinishCrossedGS != 1 && !GameSystem::IsGameOver;
  if (GameSystem::CarUnderWater && !inWater_ && mayFail) {
    inWater_ = true;
    FailForGood(WaterOverlay, "OpenWaterFailScreen");
  }
  // 1b. A truck that could not go on and was left without a reset: over as the water is.
  if (GameSystem::CarStranded && !stranded_ && !inWater_ && mayFail) {
    stranded_ = true;
    FailForGood(StrandedOverlay, "OpenStrandedFailScreen");
  }

  // A failure already under way owns this attempt: one result screen, never both.
  const bool failed = GameSystem::IsGameOver && !isLevelFinished_;

  // 2. The finish menu is due (never after the water took the truck or another failure).
  if (GameSystem::LevelFinishedGS == 1 && !isAdsCalled_ && !inWater_ && !stranded_ && !failed) ShowFinishMenu();

  // 3. Finish reached: from now on nothing can fail.
  if (GameSystem::FinishCrossedGS == 1 && !inWater_ && !stranded_ && !failed) {
    if (!isLevelFinished_) {
      GameSystem::IsCarStoped = true;
      isLevelFinished_ = true;
      AnalyticsEvents::LevelFinish(GameSystem::trigerCountPercentageGS, GameSystem::playTime, "win");
    }
    return;
  }

  // 4. Time out.
  if (GameSystem::Timer < 0 && !GameSystem::IsGameOver) {
    Show(TimeEnd, true);
    Invoke("OpenFailScreen", kFailDelay);
    Invoke("ShowNoTimeText", kFailDelay);
    GameSystem::IsCarStoped = true;
    GameSystem::IsGameOver = true;
  }

  // 5. Normal play.
  if (GameSystem::Timer > 0 && !GameSystem::IsGameOver && Shown(Controll)) {
    Show(TimeEnd, false);
    Show(FailScreen, false);
    Show(Stars, true);
    Show(UI, true);
    Show(Controll, true);
    GameSystem::IsCarStoped = false;
  }

  // 6. All cargo lost: no continue, whatever advertisements there are.
  if (GameSystem::trigerCountPercentageGS < 1 && !GameSystem::IsGameOver) {
    Show(CargoLost, true);
    Invoke("OpenFailScreen", kFailDelay);
    Invoke("ShowCargoLost", kFailDelay);
    GameSystem::IsCarStoped = true;
    GameSystem::IsGameOver = true;
    Show(ContinueButton, false);
  }

  // 7. Cargo on board.
  if (GameSystem::trigerCountPercentageGS > 1 && !GameSystem::IsGameOver) {
    Show(CargoLost, false);
    Show(FailScreen, false);
  }
}

void GameCanvasController::ShowFinishMenu() {
  Show(Stars, false);
  Show(UI, false);
  Show(Controll, false);
  Show(FinishMenu, true);
  const int carNum = SaveData::CarNum();
  const float percentage = GameSystem::trigerCountPercentageGS;
  const int p = percentage > -2147483648.0f && percentage < 2147483647.0f ? static_cast<int>(percentage) : 0;
  cargoProfit_ = CargoProfit(carNum, percentage);
  const int profit = carNum >= 0 && carNum < static_cast<int>(GameSystem::carProfit.size())
                         ? GameSystem::carProfit[static_cast<size_t>(carNum)]
                         : 0;
  const TextLibrary& texts = TextLibrary::Instance();
  SetLabel(txtX1Button, std::to_string(cargoProfit_));
  SetLabel(txtX2Button, std::to_string(2 * cargoProfit_));
  SetLabel(txtReward, texts.Text("77"));
  SetLabel(txtProfit, std::to_string(profit) + " X " + std::to_string(p) + "% = " + std::to_string(cargoProfit_) + " " +
                          texts.Text("75"));
  SetLabel(txtX1ContinueButton, texts.Text("73"));
  SetLabel(txtX2ContinueButton, texts.Text("73"));
  isAdsCalled_ = true;
}

void GameCanvasController::TakeReward(int coins) {
  if (rewardTaken_) return;
  rewardTaken_ = true;
  GameSystem::IsLevelRestarted = false;
  SaveData::SetCoins(SaveData::Coins() + coins);
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  const bool hasNext =
      catalogue && catalogue->GetObjectFromGroup(GS::LevelManager_GroupName, GS::LevelManager_LevelNum + 1) != nullptr;
  if (hasNext) {
    LevelManager_Functions::LoadNextLevel();
    return;
  }
  // The last level of its group: back to the level menu, which opens on the page of the level
  // played last, this group's last page.
  engine::Log::Write("finish: " + GS::LevelManager_GroupName + std::to_string(GS::LevelManager_LevelNum) +
                     " is the last level of its group; back to the level menu");
  if (GS::LevelManager_LevelNum > 0) SaveData::SetLastLevel(GS::LevelManager_LevelNum);
  LevelManager_Functions::LoadLevel("LevelManager");
}

void GameCanvasController::OnClickNextX1() {
  if (!isAdsCalled_ || inWater_ || stranded_ || rewardTaken_) return;
  Ads::ShowInterstatialAds("next_level");
  TakeReward(cargoProfit_);
}

void GameCanvasController::OnClickNextX2() {
  if (!isAdsCalled_ || inWater_ || stranded_ || rewardTaken_) return;
  const uint64_t serial = serial_;
  Ads::ShowRewardedAds("x2", [serial](bool earned) {
    GameCanvasController* self = g_current;
    if (!earned || !self || g_currentSerial != serial) return;
    self->TakeReward(2 * self->cargoProfit_);
  });
}

void GameCanvasController::OnClickRestart() {
  if (leaving_) return;
  leaving_ = true;
  AnalyticsEvents::LevelRestart();
  Ads::ShowInterstatialAds("restart");
  GameSystem::IsLevelRestarted = true;
  engine::World& world = engine::World::Get();
  const engine::Scene* scene = world.activeScene();
  const int index = scene ? scene->buildIndex() : -1;
  if (index < 0 || !world.LoadScene(index, LevelRequest::Restart(*scene).ToJson())) {
    leaving_ = false;
    engine::Log::Write("restart: the level scene has no build index to reload");
    return;
  }
  RunRecorder::Restarted();
}

void GameCanvasController::OnClickContinue() {
  const uint64_t serial = serial_;
  Ads::ShowRewardedAds("car_unlock", [serial](bool earned) {
    GameCanvasController* self = g_current;
    if (!earned || !self || g_currentSerial != serial) return;
    AnalyticsEvents::LevelСontinue();
    self->Continue();
  });
}

void GameCanvasController::Continue() {
  GameSystem::Timer = RemoteData::GetContinueTime(GameSystem::m_continueAddTime);
  Show(TimeEnd, false);
  GameSystem::IsCarStoped = false;
  GameSystem::IsGameOver = false;
  GameSystem::ContinueCount += 1;
  Show(TimeEndText, false);
  Show(FailScreen, false);
  Show(Stars, true);
  Show(UI, true);
  Show(Controll, true);
  Show(CargoLost, false);
  Show(TimeEnd, false);
  isAdsCalled_ = false;
}

void GameCanvasController::OpenFailScreen() {
  Show(FailScreen, true);
  Show(Stars, false);
  Show(UI, false);
  Show(Controll, false);
  Show(CargoLost, false);
  Show(TimeEnd, false);
  Show(ContinueButton, Ads::HasRewardedVideo());
  // A continue is offered only after a time-out.
  if (GameSystem::Timer > 0) Show(ContinueButton, false);
  Ads::ShowInterstatialAds("game_over");
}

void GameCanvasController::ShowNoTimeText() {
  Show(TimeEndText, true);
  AnalyticsEvents::LevelFail("time");
  AnalyticsEvents::LevelFinish(GameSystem::trigerCountPercentageGS, GameSystem::playTime, "fail");
}

void GameCanvasController::ShowCargoLost() {
  Show(CargoLostText, true);
  AnalyticsEvents::LevelFail("cargo");
  AnalyticsEvents::LevelFinish(GameSystem::trigerCountPercentageGS, GameSystem::playTime, "fail");
}

void GameCanvasController::FailForGood(engine::Object* overlay, const char* delayedStep) {
  GameSystem::IsCarStoped = true;
  GameSystem::IsGameOver = true;
  Show(overlay, true);
  Show(ContinueButton, false);
  Invoke(delayedStep, kFailDelay);
}

void GameCanvasController::OpenFinalFailScreen(engine::Object* overlay, engine::Object* caption, const char* reason) {
  Show(overlay, false);
  Show(FailScreen, true);
  Show(Stars, false);
  Show(UI, false);
  Show(Controll, false);
  Show(CargoLost, false);
  Show(TimeEnd, false);
  Show(ContinueButton, false);
  Show(caption, true);
  if (!isAdsCalled_) {
    isAdsCalled_ = true;
    Ads::ShowInterstatialAds("game_over");
  }
  AnalyticsEvents::LevelFail(reason);
  AnalyticsEvents::LevelFinish(GameSystem::trigerCountPercentageGS, GameSystem::playTime, "fail");
}

void GameCanvasController::OpenWaterFailScreen() { OpenFinalFailScreen(WaterOverlay, WaterText, "water"); }

void GameCanvasController::OpenStrandedFailScreen() { OpenFinalFailScreen(StrandedOverlay, StrandedText, "stranded"); }

void GameCanvasController::OnClickMainMenu() {
  if (leaving_) return;
  // The finish menu is up and nothing was taken yet: the plain reward, as Next would pay it.
  if (isAdsCalled_ && isLevelFinished_ && !inWater_ && !stranded_ && !rewardTaken_) {
    rewardTaken_ = true;
    GameSystem::IsLevelRestarted = false;
    SaveData::SetCoins(SaveData::Coins() + cargoProfit_);
  }
  leaving_ = true;
  LevelManager_Functions::LoadLevel("MainMenu");
}
