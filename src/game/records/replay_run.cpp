#include "game/records/replay_run.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_record.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/session/game_system.h"
#include "game/session/level_request.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

namespace {

bool CatalogueHas(const std::string& level) {
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  if (!catalogue) return false;
  for (const auto& g : catalogue->Groups)
    for (const auto& e : g.SceneObject_)
      if (e.NameScene == level) return true;
  return false;
}

// The whole text as a number of the stored kind: "12abc" is not 12, and "nan" or "inf" would put
// a value into the lent store that no setting of the game can hold (a NaN steering sensitivity
// takes the truck out of the world).
bool WholeNumber(const std::string& text, bool whole, double& out) {
  try {
    size_t used = 0;
    out = whole ? static_cast<double>(std::stoi(text, &used)) : static_cast<double>(std::stof(text, &used));
    return used == text.size() && std::isfinite(out);
  } catch (const std::exception&) {
    return false;
  }
}

void PutPref(const ReplayPref& p) {
  if (p.type == "string") return engine::Prefs::SetString(p.key, p.value);
  if (p.type != "int" && p.type != "float") return engine::Prefs::DeleteKey(p.key);  // the run had none: the default
  double v = 0;
  if (!WholeNumber(p.value, p.type == "int", v)) {
    engine::Log::Write("replay: the stored value of " + p.key + " is not a number; the store's own is used");
    return;
  }
  if (p.type == "int") engine::Prefs::SetInt(p.key, static_cast<int>(v));
  else engine::Prefs::SetFloat(p.key, static_cast<float>(v));
}

}  // namespace

bool ReplayRun::Start(ReplayFile file, std::string& error) {
  if (!CatalogueHas(file.level)) {
    error = "no level \"" + file.level + "\" in this game";
    return false;
  }
  std::vector<std::string> inputs;
  for (const auto& d : engine::Input::map().inputs()) inputs.push_back(d.name);
  if (inputs != file.inputs) {
    error = "recorded with other named inputs than this game has";
    return false;
  }
  // The keys meant what the player had bound then.
  engine::InputBindings::UseOverrides(file.bindings);
  if (!engine::InputPlayback::Start(file.frames, file.start, error)) {
    engine::InputBindings::Load();
    return false;
  }
  // From here the player's store is only lent: nothing the replay does to it is kept.
  engine::Prefs::BeginSandbox();
  for (const ReplayPref& p : file.prefs) PutPref(p);
  // The recorded truck was the player's own then; the lent store owns it too, or the level would
  // build the free truck instead and the replay would drive another truck.
  if (file.truck >= 1) SaveData::SetCarLock(file.truck, 0);
  LevelManager_GS::LevelManager_Argument = file.argument;
  LevelManager_GS::LevelManager_LevelNum = file.number;
  LevelManager_GS::LevelManager_GroupName = file.group;
  engine::Log::Write("replay: " + file.level + ", " + std::to_string(engine::InputPlayback::framesTotal()) +
                     " frames, recorded " + file.date);
  if (file.startKind == ReplayFile::kFromRestart) {
    // Reloaded straight away, as Restart does, without the loading scene.
    GameSystem::IsLevelRestarted = true;
    engine::World* w = engine::World::Current();
    if (!w || !w->LoadScene(file.scene, LevelRequest{file.scene, file.level}.ToJson()))
      engine::Log::Write("replay: cannot load the scene " + file.scene);
  } else {
    LevelManager_Functions::LoadLevel(file.level);
  }
  file_ = std::move(file);
  started_ = true;
  done_ = false;
  return true;
}

bool ReplayRun::NextDelta(double& delta) {
  return engine::InputPlayback::active() && engine::InputPlayback::NextDelta(delta);
}

bool ReplayRun::Update() {
  if (!started_ || done_) return done_;
  // Within the last frame (from a late tick) or after it: the run is where the recording stopped.
  if (engine::InputPlayback::inLastFrame() || engine::InputPlayback::finished()) {
    done_ = true;
    divergedFrame_ = engine::InputPlayback::firstDivergedFrame();
    if (engine::World* w = engine::World::Current())
      if (engine::Object* truck = w->Find("Truck"))
        if (auto* body = truck->GetComponent<engine::Rigidbody>())
          truckOffset_ = glm::length(body->position() - file_.result.position);
    char text[160];
    std::snprintf(text, sizeof text, "replay: %s played, %lld frames; the truck ends %.4f m from the recorded end",
                  file_.level.c_str(), static_cast<long long>(engine::InputPlayback::framesTotal()), truckOffset_);
    engine::Log::Write(text);
  }
  return done_;
}

std::string ReplayRun::Line() const {
  char figures[96];
  std::snprintf(figures, sizeof figures, "stars=%d cargo=%.1f time=%.1f", GameSystem::YouHaveStarsGS,
                GameSystem::trigerCountPercentageGS, GameSystem::playTime);
  const bool finished = done_ && GameSystem::FinishCrossedGS == 1;
  // Stopped before its end (the window closed, --frames ran out): no figures, as the autopilot says it.
  if (!finished) return StoppedLine(file_.level);
  return "replay level=" + file_.level + " result=finished " + figures;
}

std::string ReplayRun::StoppedLine(const std::string& level) {
  return "replay level=" + level + " result=failed reason=stopped stars=0 cargo=0.0 time=0.0";
}

void ReplayRun::Stop() {
  const bool playing = started_;
  engine::InputPlayback::Stop();
  if (playing) engine::InputBindings::Load();
  engine::Prefs::EndSandbox();
  started_ = false;
}
