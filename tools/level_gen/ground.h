#pragma once
// The ground of a level: the track as a dense centre line with its road profile, the height field
// carved around it, the water, and what grows and lies on it.
#include <string>
#include <vector>

#include "level_gen/level.h"

namespace levelgen {

struct PathPoint {
  V2 p;
  V2 t;             // unit tangent
  double road = 0;  // road height on the centre line (m), bumps excluded
  double bump = 0;  // bump height added on the road
  double bumpSpacing = 0;
  bool crests = false;  // the bumps here are sharp-topped
  double cross = 0;     // rise per metre to the right across the road
  double half = 0;      // half width of the road
  bool pass = false;
  double speedKmh = 0;
};

// A box of water: centre, size, heading (degrees about y). Its top is the water line.
struct WaterBox {
  double x, y, z, sx, sy, sz, yaw;
  bool trigger;  // counts as "Water" for the truck; the shallow ford strip does not
};

struct Placed {
  double x, y, z, sx, sy, sz, yaw;
  bool collider;
  bool shadow = false;  // the big boulders of a pass; small rocks' shadows are not worth a draw
};

struct Bridge {
  double x, y, z, length, width, yaw;  // y: top of the deck
};

struct Ground {
  int n = 0;
  double size = 0, spacing = 0;
  std::vector<double> h;  // n x n, row-major (z rows, x columns), metres
  double minH = 0, maxH = 0;
  std::vector<PathPoint> path;  // 1 m apart
  std::vector<WaterBox> water;
  std::vector<Bridge> bridges;
  std::vector<Placed> rocks;
  std::vector<V2> trees;
  std::vector<int> nearest;        // per sample: index of the nearest path point within reach, -1
  std::vector<float> nearestDist;  // per sample
  std::vector<float> wet;          // per sample: 1 under and beside water
  // Per sample: the water line of the river or bank water that may cover it, or kNoWater. The
  // water's surface is drawn over every cell where the ground dips under it.
  std::vector<double> waterLine;
  static constexpr double kNoWater = -1e9;

  double At(double x, double z) const;  // bilinear
  double SlopeDeg(double x, double z) const;
};

// Where the truck waits, and where a layout's finish stands, as indices along the path (metres).
inline constexpr int kSpawnIndex = 6;
int FinishIndex(const Layout& l, const Ground& g);

// Builds everything from the description; false with the reason when the description cannot
// make a drivable level (a river across the road away from its crossing, a track off the map).
bool BuildGround(const Description& d, Ground& g, std::string& error);

}  // namespace levelgen
