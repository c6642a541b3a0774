#include "engine/prefs/prefs_flush.h"

#include "engine/core/frame_order.h"
#include "engine/prefs/prefs.h"

namespace engine {

void PrefsFlushSystem::SceneSwitched(Scene&) { Prefs::Save(); }

void PrefsFlushSystem::FocusChanged(bool focused) {
  if (!focused) Prefs::Save();
}

void PrefsFlushSystem::Quitting() { Prefs::Save(); }

void PrefsFlushSystem::EndFrame() {
  if (Prefs::saveAtFrameEndWanted()) Prefs::Save();
}

// Late in the order, so writes other systems make on the same notification are in the flush.
VARNOK_SYSTEM(PrefsFlushSystem, frame_order::kPrefsFlush);

}  // namespace engine
