/*
 * Turns menu button presses into scene changes and runs the loading screen that brings in the
 * target under a progress bar. Menu handlers pass a scene name to the level catalogue, while a
 * restart goes straight to the world. On the loading screen OnStart starts the Load routine, which
 * asks the virtual TargetName what to load, checks the answer and starts the background load. Load
 * and the GUI pass share only Loadingbar: the routine updates it through ShowProgress and OnGui
 * sizes the fill from it. Targets that fail go to GiveUp.
 */
#include "game/levels/scene_loading.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_operations.h"
#include "game/monetization/analytics_events.h"
#include "game/session/level_request.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

using engine::ui::GuiRect;

VARNOK_COMPONENT(LevelManager_LoadLevelFromFunction, engine::Behaviour) {
  t.Handler("_1_LoadMainMenu", &LevelManager_LoadLevelFromFunction::_1_LoadMainMenu)
      .Handler("_2_LoadGarage", &LevelManager_LoadLevelFromFunction::_2_LoadGarage)
      .Handler("_3_LoadDifficult", &LevelManager_LoadLevelFromFunction::_3_LoadDifficult)
      .Handler("_4_LoadLevelManager", &LevelManager_LoadLevelFromFunction::_4_LoadLevelManager)
      .Handler("_5_LoadLanguageMenu", &LevelManager_LoadLevelFromFunction::_5_LoadLanguageMenu)
      .Handler("_6_LoadOption", &LevelManager_LoadLevelFromFunction::_6_LoadOption)
      .Handler("_Restart", &LevelManager_LoadLevelFromFunction::_Restart);
}

VARNOK_COMPONENT(LoadScene, engine::Behaviour) {
  t.Field("Main", &LoadScene::Main)
      .Field("BackGround", &LoadScene::BackGround)
      .Field("BackGroundLine", &LoadScene::BackGroundLine)
      .Field("ypos", &LoadScene::ypos)
      .Field("yheight", &LoadScene::yheight)
      .Field("p", &LoadScene::p)
      .Field("Loadingbar", &LoadScene::Loadingbar);
}

VARNOK_COMPONENT(LoadSceneByNum, LoadScene) { t.Field("LevelNum", &LoadSceneByNum::LevelNum); }

VARNOK_COMPONENT(LoadSceneGarage, LoadScene) {}

// ---- menu entry points -------------------------------------------------------------------------

void LevelManager_LoadLevelFromFunction::_1_LoadMainMenu() { LevelManager_Functions::LoadLevel(kMainMenu); }
void LevelManager_LoadLevelFromFunction::_2_LoadGarage() { LevelManager_Functions::LoadLevel(kGarage); }

void LevelManager_LoadLevelFromFunction::_3_LoadDifficult() {
  // A missing key reads as 0, so a player without a stored difficulty gets the choice screen
  // first.
  const bool chosen = engine::Prefs::GetInt(SaveKeys::kDifficult, 0) > 0;
  LevelManager_Functions::LoadLevel(chosen ? kLevelManager : kDifficult);
}

void LevelManager_LoadLevelFromFunction::_4_LoadLevelManager() { LevelManager_Functions::LoadLevel(kLevelManager); }
void LevelManager_LoadLevelFromFunction::_5_LoadLanguageMenu() { LevelManager_Functions::LoadLevel(kLanguageMenu); }
void LevelManager_LoadLevelFromFunction::_6_LoadOption() { LevelManager_Functions::LoadLevel(kOptions); }

void LevelManager_LoadLevelFromFunction::_Restart() {
  AnalyticsEvents::LevelRestart();
  engine::World& world = object().world();
  const engine::Scene* scene = world.activeScene();
  // The order matters: the null test must come before buildIndex() and Restart(*scene) use the
  // pointer. A refused LoadScene ends in the same log line, and the player stays in the current
  // scene.
  if (!scene || scene->buildIndex() < 0 ||
      !world.LoadScene(scene->buildIndex(), LevelRequest::Restart(*scene).ToJson()))
    engine::Log::Write("Restart: the scene now loaded has no build index to reload it by");
}

// ---- the loading scene -------------------------------------------------------------------------

void LoadScene::OnStart() { StartRoutine(Load()); }

std::string LoadScene::TargetName() const {
  // No request on the scene becomes an empty name, which Load reports as nothing asked for.
  const std::optional<LevelRequest> request = LevelRequest::Of(object().scene());
  return request ? request->scene : std::string();
}
// The index becomes a name here, so Load's checks by name serve these variants too.
std::string LoadSceneByNum::TargetName() const { return object().world().buildList().NameOf(LevelNum); }
std::string LoadSceneGarage::TargetName() const { return object().world().buildList().NameOf(kGarageBuildIndex); }

void LoadScene::GiveUp(const std::string& target, const std::string& why) {
  engine::World& world = object().world();
  engine::Log::Write("Loading: cannot load \"" + target + "\" (" + why + "); back to " +
                     LevelManager_LoadLevelFromFunction::kMainMenu);
  const engine::Scene* here = world.activeScene();
  // With the main menu itself broken there is nowhere to go back to; staying here beats a loop.
  if (target == LevelManager_LoadLevelFromFunction::kMainMenu || (here && here->name() == target)) return;
  // Calls the world directly, so the way back does not depend on the catalogue.
  world.LoadScene(LevelManager_LoadLevelFromFunction::kMainMenu);
}

engine::Routine LoadScene::Load() {
  engine::World& world = object().world();
  const std::string target = TargetName();
  const engine::Scene* here = world.activeScene();
  // Nothing asked for, or a name that is neither a catalogue level nor a scene of the build, would
  // leave the player on this screen for good.
  if (target.empty()) {
    GiveUp(target, "nothing was asked for");
    co_return;
  }
  // The empty name is already ruled out, so a negative index here means an unknown scene.
  if (world.buildList().IndexOf(target) < 0) {
    GiveUp(target, "no such scene in the game");
    co_return;
  }
  if (here && here->name() == target) {
    GiveUp(target, "it is the loading scene itself");
    co_return;
  }
  // The level keeps the request it was loaded by.
  const engine::Scene* self = object().scene();
  // Hands on this scene's own argument unchanged, or an empty Json when the object has no scene.
  op_ = world.LoadSceneAsync(target, self ? self->argument() : engine::Json());
  // Progress is shown before each wait, so the bar is set before the first suspension. Without the
  // wait the loop would hold up the frame. The failure check below relies on isDone() turning true
  // for a failed load as well.
  while (!op_->isDone()) {
    ShowProgress(op_->progress());
    co_await engine::WaitFrame{};
  }
  // A load that failed (a broken scene file) logged its reason; the player still needs a screen.
  if (op_->failed()) GiveUp(target, "the scene did not load");
}

void LoadScene::ShowProgress(float progress) {
  // p keeps the fraction and the drawing uses the rounded value: a progress of 0.125 gives p =
  // 12.5 and Loadingbar = 12.
  p = progress * 100.0f;
  // The current rounding mode is to nearest, ties to even: 45.5 gives 46, 44.5 gives 44.
  Loadingbar = static_cast<int>(std::nearbyint(p));
}

// Multiplying first keeps the precision: 1920 * 37 / 100 is 710, while dividing first would give
// 19 * 37 = 703.
int LoadScene::FillWidth(int W, int Loadingbar) { return W * Loadingbar / 100; }

LoadScene::Boxes LoadScene::BarBoxes(int W, int H) const {
  // Heights are percentages, so the bar scales with the screen: at 1280 x 720 with the default
  // fields and Loadingbar 50, y is 576, h is 21.6 and the fill is 640 wide.
  Boxes b;
  b.main = {0, 0, static_cast<float>(W), static_cast<float>(H)};
  // W must not be 0 here, since this is an integer division.
  const float x = static_cast<float>(W / W);  // one pixel in from the left edge
  const float y = ypos * static_cast<float>(H) / 100.0f;
  const float h = yheight * static_cast<float>(H) / 100.0f;
  b.track = {x, y, static_cast<float>(W), h};
  b.fill = {x, y, static_cast<float>(FillWidth(W, Loadingbar)), h};
  return b;
}

void LoadScene::OnGui() {
  // The lower limit of 1 keeps BarBoxes from dividing by zero when the screen reports no size.
  const Boxes b = BarBoxes(std::max(1, engine::Screen::width), std::max(1, engine::Screen::height));
  // Drawn back to front: background, track, then the fill over the track.
  engine::ui::Gui::Box(b.main, "", Main);
  engine::ui::Gui::Box(b.track, "", BackGroundLine);
  engine::ui::Gui::Box(b.fill, "", BackGround);
}
