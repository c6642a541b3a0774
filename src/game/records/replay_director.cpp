/*
 * Runs one replay at a time as a component on an object that survives scene loads, then brings the
 * player back. Play reads the file and starts the run; OnLateTick watches for its end or a cancel,
 * stops it and loads returnScene. gCurrent marks the replay that is running and so settles who
 * stops it: OnLateTick clears the mark after stopping the run, and OnDestroy stops only a run that
 * still holds it.
 */
#include "game/records/replay_director.h"

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_record.h"
#include "engine/ui/gui.h"
#include "game/levels/level_operations.h"

namespace {
ReplayDirector* gCurrent = nullptr;
}

bool ReplayDirector::Play(const std::string& path, const std::string& returnScene, std::string& error) {
  engine::World* w = engine::World::Current();
  if (!w) {
    error = "no game is running";
    return false;
  }
  if (gCurrent) {
    error = "a replay is playing already";
    return false;
  }
  ReplayFile file;
  if (!ReplayFile::Read(path, file, error)) return false;
  engine::Object* host = w->CreateObject("ReplayDirector");
  w->DontDestroyOnLoad(*host);
  auto* d = host->AddComponent<ReplayDirector>();
  d->returnScene = returnScene;
  if (!d->run.Start(std::move(file), error)) {
    w->Destroy(host);
    return false;
  }
  // Set only after a successful start, so a host destroyed because its start failed does not hold
  // the mark and its OnDestroy stops nothing.
  gCurrent = d;
  return true;
}

ReplayDirector* ReplayDirector::Current() { return gCurrent; }

void ReplayDirector::OnLateTick() {
  // The watcher may leave at any moment; the run itself is only watched, nothing of it is kept.
  if (engine::InputPlayback::TakeLiveCancel()) {
    if (!finished) line = "replay left by the player";
    finished = true;
    // Backdated so that the check below leaves without the wait: at 50 s this gives 47, and 50 -
    // 47 reaches kLinger.
    endedAt_ = engine::Time::realtimeSinceStartup - kLinger;
  }
  if (!finished && run.Update()) {
    finished = true;
    line = run.Line();
    endedAt_ = engine::Time::realtimeSinceStartup;
    engine::Log::Write(line);
  }
  if (finished && engine::Time::realtimeSinceStartup - endedAt_ >= kLinger) {
    // Stopped before the load, so the player's own store and bindings are back when returnScene
    // comes up.
    run.Stop();
    gCurrent = nullptr;
    LevelManager_Functions::LoadLevel(returnScene);
    object().world().Destroy(&object());
  }
}

void ReplayDirector::OnGui() {
  engine::ui::GuiStyle style;
  style.background = engine::Color{0.05f, 0.06f, 0.08f, 0.75f};
  style.textColor = engine::Color{1.0f, 0.78f, 0.2f, 1};
  style.fontSize = 22;
  const float width = 460, height = 40;
  const float x = (static_cast<float>(engine::Screen::width) - width) / 2;
  const float y = static_cast<float>(engine::Screen::height) - height - 12;
  engine::ui::Gui::Box({x, y, width, height}, "REPLAY " + run.file().level + "   Esc / B: leave", style);
}

void ReplayDirector::OnDestroy() {
  if (gCurrent == this) {
    run.Stop();
    gCurrent = nullptr;
  }
}

VARNOK_COMPONENT(ReplayDirector, engine::Behaviour) {
  t.Field("returnScene", &ReplayDirector::returnScene).Field("finished", &ReplayDirector::finished);
}
