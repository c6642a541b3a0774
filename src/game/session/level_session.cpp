/*
 * Registers the level and menu-page statics from the header's list.
 */
#include "game/session/level_session.h"

VARNOK_STATICS_FROM_LIST(LevelManager_GS, VARNOK_LEVEL_MANAGER_GS_STATICS)
