#pragma once
// The scene file of a level: sky and sun, the shared level prefab, the ground, the truck's spawn,
// water, bridges, rocks, and the two layouts with their cargo, counters, routes and finishes.
#include "level_gen/ground.h"
#include "level_gen/level.h"

namespace levelgen {

Json MakeScene(const Description& d, const Ground& g);

}  // namespace levelgen
