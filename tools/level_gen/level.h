#pragma once
// One level scene as its small description file states it (assets/levels/level_N.json), and the
// ground, track and routes computed from it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_gen/setting.h"

namespace levelgen {

using Json = nlohmann::json;

struct V2 {
  double x = 0, z = 0;
};

// A stretch of the track, as fractions of its whole length.
struct Stretch {
  std::string kind;  // "bumps", "crests", "sideSlope", "pass", "bank", "hill", "river"
  double from = 0, to = 0, at = 0;
  double height = 0;     // bumps, crests, hill (m)
  double spacing = 6;    // bumps, crests (m)
  double grade = 0;      // sideSlope: rise per metre across the road
  double width = 0;      // pass: road width; bank, river: water width
  double radius = 60;    // hill
  double depth = 2.5;    // bank, river: below the water line
  double offset = 9;     // bank: from the track's centre line to the water's edge
  int side = 1;          // bank: 1 right of the driving direction, -1 left
  std::string crossing;  // river: "bridge" or "ford"
};

struct Layout {
  double finishAt = 1;   // fraction of the track where this layout's finish stands
  std::string cargo;     // "crates", "barrels", "sacks", "logs", "pipes"
  std::string cargoAlt;  // the second load CargoRandomChanger may pick
  double topSpeedKmh = 40;
};

struct Description {
  std::string scene;
  uint32_t seed = 1;
  double size = 600;  // metres, square
  int samples = 513;
  double hillHeight = 8;      // amplitude of the rolling ground (m)
  double hillScale = 160;     // metres per hill
  double mountainHeight = 0;  // a far ridge for the skyline
  double maxGrade = 0.1;      // steepest rise of the road per metre
  double roadHalfWidth = 3.5;
  int trees = 900;          // in the woods, where a slow noise says
  int roadsideTrees = 260;  // in groups along the track
  int rocks = 120;
  // The country and sky ("setting"); "sun" and "fog" may override its sun and fog.
  Setting look;
  std::array<double, 3> sunRotation{48, -30, 0};
  std::array<double, 3> fogColor{0.72, 0.8, 0.88};
  std::vector<V2> track;  // control points (m)
  std::vector<Stretch> stretches;
  std::array<Layout, 2> layouts;
};

// Reads a description; on a fault returns false with the reason in `error`.
bool ReadDescription(const Json& doc, Description& out, std::string& error);

}  // namespace levelgen
