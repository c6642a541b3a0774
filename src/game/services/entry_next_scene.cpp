#include "game/services/entry_next_scene.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

VARNOK_COMPONENT(EntryNextScene, engine::Behaviour) { t.Field("sceneName", &EntryNextScene::sceneName); }

void EntryNextScene::OnStart() {
  if (sceneName.empty()) return;
  // The start-up component has done its work when the scene was created; the switch happens at
  // the end of this first frame.
  if (!object().world().LoadScene(sceneName)) engine::Log::Write("entry: cannot continue to " + sceneName);
}
