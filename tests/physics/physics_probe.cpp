/*
 * Hands both recording behaviours to the component macro with empty bodies.
 */
#include "physics_probe.h"

VARNOK_COMPONENT(PhysicsProbe, engine::Behaviour) {}
VARNOK_COMPONENT(PoseWatcher, engine::Behaviour) {}
