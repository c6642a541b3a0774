#include "level_gen/ground.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "level_gen/noise.h"

namespace levelgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kReach = 42;    // metres around the road where the road shapes the ground
constexpr double kShoulder = 7;  // from the road's edge back to the natural ground
constexpr double kWallShoulder = 3;

double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}
double Mix(double a, double b, double t) { return a + (b - a) * t; }
V2 Sub(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
double Len(V2 a) { return std::sqrt(Dot(a, a)); }
V2 Right(V2 t) { return {t.z, -t.x}; }  // x right, z forward: the right of a heading

V2 CatmullRom(V2 p0, V2 p1, V2 p2, V2 p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  auto f = [&](double a, double b, double c, double d) {
    return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
  };
  return {f(p0.x, p1.x, p2.x, p3.x), f(p0.z, p1.z, p2.z, p3.z)};
}

// The centre line through the control points, resampled 1 m apart along its length.
std::vector<PathPoint> DensePath(const std::vector<V2>& c) {
  std::vector<V2> fine;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const V2 p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1], p3 = c[std::min(i + 2, c.size() - 1)];
    const int steps = std::max(8, static_cast<int>(Len(Sub(p2, p1)) * 2));
    for (int s = 0; s < steps; ++s) fine.push_back(CatmullRom(p0, p1, p2, p3, static_cast<double>(s) / steps));
  }
  fine.push_back(c.back());
  std::vector<PathPoint> out;
  auto at = [](V2 p) {
    PathPoint pp;
    pp.p = p;
    return pp;
  };
  out.push_back(at(fine[0]));
  double carried = 0;
  for (size_t i = 1; i < fine.size(); ++i) {
    V2 a = fine[i - 1];
    const V2 b = fine[i];
    double seg = Len(Sub(b, a));
    while (carried + seg >= 1.0) {
      const double need = 1.0 - carried;
      const double k = need / seg;
      a = {a.x + (b.x - a.x) * k, a.z + (b.z - a.z) * k};
      out.push_back(at(a));
      seg -= need;
      carried = 0;
    }
    carried += seg;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    const V2 a = out[i == 0 ? 0 : i - 1].p, b = out[std::min(i + 1, out.size() - 1)].p;
    V2 t = Sub(b, a);
    const double l = std::max(1e-9, Len(t));
    out[i].t = {t.x / l, t.z / l};
  }
  return out;
}

// Keeps the road within its steepest grade. Pinned points (bridge decks, fords) keep their height
// and the road around them is cut or filled to meet them.
void LimitGrade(std::vector<double>& r, const std::vector<bool>& pinned, double grade) {
  const size_t n = r.size();
  for (int round = 0; round < 4; ++round) {
    for (size_t i = 1; i < n; ++i)
      if (!pinned[i]) r[i] = std::clamp(r[i], r[i - 1] - grade, r[i - 1] + grade);
    for (size_t i = n - 1; i-- > 0;)
      if (!pinned[i]) r[i] = std::clamp(r[i], r[i + 1] - grade, r[i + 1] + grade);
  }
}

std::vector<double> MovingAverage(const std::vector<double>& v, int half) {
  std::vector<double> out(v.size());
  const int n = static_cast<int>(v.size());
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    int count = 0;
    for (int k = std::max(0, i - half); k <= std::min(n - 1, i + half); ++k) {
      sum += v[k];
      ++count;
    }
    out[i] = sum / count;
  }
  return out;
}

struct Natural {
  const Description& d;
  Noise noise;
  std::vector<std::pair<V2, const Stretch*>> hills;
  double operator()(double x, double z) const {
    const double c = d.size * 0.5;
    double h = d.hillHeight * noise.Fbm(x / d.hillScale, z / d.hillScale, 4);
    h += 0.8 * noise.Fbm(x / 23.0 + 17, z / 23.0 - 5, 2);  // small undulation everywhere
    const double edge = std::max(std::fabs(x - c), std::fabs(z - c)) / c;
    h += d.mountainHeight * Smooth(0.72, 0.98, edge) * (0.55 + 0.45 * noise.Fbm(x / 60.0 + 3, z / 60.0 + 9, 3));
    for (const auto& [at, s] : hills) {
      const double r2 = (x - at.x) * (x - at.x) + (z - at.z) * (z - at.z);
      h += s->height * std::exp(-r2 / (s->radius * s->radius));
    }
    return h;
  }
};

int IndexAt(const std::vector<PathPoint>& path, double fraction) {
  return std::clamp(static_cast<int>(std::lround(fraction * (path.size() - 1))), 0, static_cast<int>(path.size()) - 1);
}

// Weight of a stretch at path index i: 1 inside, easing to 0 over `ease` metres past its ends.
double StretchWeight(const Stretch& s, int i, size_t count, double ease) {
  const double a = s.from * (count - 1), b = s.to * (count - 1);
  return Smooth(a - ease, a, i) * (1 - Smooth(b, b + ease, i));
}

}  // namespace

int FinishIndex(const Layout& l, const Ground& g) {
  const int last = static_cast<int>(g.path.size()) - 16;  // room for the route to run on through it
  return std::clamp(static_cast<int>(std::lround(l.finishAt * (g.path.size() - 1))), 60, last);
}

double Ground::At(double x, double z) const {
  const double fx = std::clamp(x / spacing, 0.0, n - 1.0), fz = std::clamp(z / spacing, 0.0, n - 1.0);
  const int x0 = std::min(static_cast<int>(fx), n - 2), z0 = std::min(static_cast<int>(fz), n - 2);
  const double tx = fx - x0, tz = fz - z0;
  const double a = h[z0 * n + x0], b = h[z0 * n + x0 + 1], c = h[(z0 + 1) * n + x0], e = h[(z0 + 1) * n + x0 + 1];
  return Mix(Mix(a, b, tx), Mix(c, e, tx), tz);
}

double Ground::SlopeDeg(double x, double z) const {
  const double dx = (At(x + spacing, z) - At(x - spacing, z)) / (2 * spacing);
  const double dz = (At(x, z + spacing) - At(x, z - spacing)) / (2 * spacing);
  return std::atan(std::sqrt(dx * dx + dz * dz)) * 180 / kPi;
}

bool BuildGround(const Description& d, Ground& g, std::string& error) {
  g.n = d.samples;
  g.size = d.size;
  g.spacing = d.size / (d.samples - 1);
  g.path = DensePath(d.track);
  auto& path = g.path;
  const size_t count = path.size();
  if (count < 100) {
    error = "the track is shorter than 100 m";
    return false;
  }
  for (const PathPoint& p : path)
    if (p.p.x < 20 || p.p.z < 20 || p.p.x > d.size - 20 || p.p.z > d.size - 20) {
      error = "the track runs within 20 m of the ground's edge";
      return false;
    }

  Natural natural{d, Noise(d.seed), {}};
  for (const Stretch& s : d.stretches)
    if (s.kind == "hill") natural.hills.push_back({path[IndexAt(path, s.at)].p, &s});

  // Road profile: the natural ground along the line, smoothed, within the steepest grade.
  std::vector<double> raw(count);
  for (size_t i = 0; i < count; ++i) raw[i] = natural(path[i].p.x, path[i].p.z);
  std::vector<double> road = MovingAverage(raw, 14);
  std::vector<bool> pinned(count, false);
  struct Crossing {
    const Stretch* s;
    int index;
    double water, bed, halfSpan;
  };
  std::vector<Crossing> crossings;
  for (const Stretch& s : d.stretches) {
    if (s.kind != "river") continue;
    const int c = IndexAt(path, s.at);
    const double halfSpan = s.width * 0.5 + 5;
    const double level = road[c];
    Crossing x{&s, c, 0, 0, halfSpan};
    const int reach = static_cast<int>(halfSpan + (s.crossing == "bridge" ? 3 : 2));
    double pinAt = level;
    if (s.crossing == "bridge") {
      x.water = level - 3.2;
    } else {
      x.water = level - 0.9;
      pinAt = x.water - 0.3;  // the ford: a firm bed a hand's breadth under the water
    }
    x.bed = x.water - s.depth;
    for (int k = std::max(0, c - reach); k <= std::min<int>(count - 1, c + reach); ++k) {
      road[k] = pinAt;
      pinned[k] = true;
    }
    crossings.push_back(x);
  }
  // The start is level, so a loaded truck stands still on it.
  for (size_t i = 0; i < std::min<size_t>(28, count); ++i) {
    road[i] = road[14];
    pinned[i] = true;
  }
  LimitGrade(road, pinned, d.maxGrade);

  // Along the line: bumps, side slopes, narrow passes.
  for (size_t i = 0; i < count; ++i) {
    PathPoint& p = path[i];
    p.road = road[i];
    p.half = d.roadHalfWidth;
    for (const Stretch& s : d.stretches) {
      const double w = StretchWeight(s, static_cast<int>(i), count, 12);
      if (w <= 0) continue;
      if (s.kind == "bumps") {
        // Ridges across the road, irregular so the truck pitches rather than bounces in rhythm.
        const double phase = 2 * kPi * i / s.spacing + 0.7 * std::sin(i * 0.37);
        p.bump += w * s.height * 0.5 * (1 - std::cos(phase));
        p.bumpSpacing = s.spacing;
      } else if (s.kind == "crests") {
        // Sharp-topped ridges with round hollows between: taken slowly the wheels roll over each
        // top, taken fast the truck leaves the ground there and the load lands hard.
        const double phase = kPi * i / s.spacing + 0.35 * std::sin(i * 0.21);
        p.bump += w * s.height * (1 - std::fabs(std::sin(phase)));
        p.bumpSpacing = s.spacing;
        p.crests = true;
      } else if (s.kind == "sideSlope") {
        p.cross += w * s.grade;
      } else if (s.kind == "pass" && w > 0.5) {
        p.half = std::min(p.half, s.width * 0.5);
        p.pass = true;
      }
    }
  }

  // The ground: natural, then shaped by the road within reach of it.
  const int n = g.n;
  g.h.assign(static_cast<size_t>(n) * n, 0);
  g.nearest.assign(g.h.size(), -1);
  g.nearestDist.assign(g.h.size(), 1e9f);
  g.wet.assign(g.h.size(), 0);
  g.waterLine.assign(g.h.size(), Ground::kNoWater);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.h[z * n + x] = natural(x * g.spacing, z * g.spacing);
  const int reachCells = static_cast<int>(std::ceil(kReach / g.spacing));
  for (size_t i = 0; i < count; ++i) {
    const int cx = static_cast<int>(std::lround(path[i].p.x / g.spacing));
    const int cz = static_cast<int>(std::lround(path[i].p.z / g.spacing));
    for (int z = std::max(0, cz - reachCells); z <= std::min(n - 1, cz + reachCells); ++z)
      for (int x = std::max(0, cx - reachCells); x <= std::min(n - 1, cx + reachCells); ++x) {
        const double dx = x * g.spacing - path[i].p.x, dz = z * g.spacing - path[i].p.z;
        const float dist = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        const size_t k = static_cast<size_t>(z) * n + x;
        if (dist < g.nearestDist[k] && dist <= kReach) {
          g.nearestDist[k] = dist;
          g.nearest[k] = static_cast<int>(i);
        }
      }
  }
  auto surface = [&](const PathPoint& p, double lateral) { return p.road + p.bump + p.cross * lateral; };
  for (size_t k = 0; k < g.h.size(); ++k) {
    if (g.nearest[k] < 0) continue;
    const PathPoint& p = path[g.nearest[k]];
    const double x = (k % n) * g.spacing, z = (k / n) * g.spacing;
    const double lateral = Dot(Sub({x, z}, p.p), Right(p.t));
    const double a = std::fabs(lateral);
    const double nat = g.h[k];
    if (a <= p.half) {
      g.h[k] = surface(p, lateral);
      continue;
    }
    const double edge = p.road + p.cross * (lateral < 0 ? -p.half : p.half);
    const double shoulder = p.pass ? kWallShoulder : kShoulder;
    const double target = p.pass ? std::max(nat, p.road + 4.5) : nat;
    const double t = Smooth(0, 1, (a - p.half) / shoulder);
    double v = Mix(edge, target, t);
    if (p.pass) {
      // Rock walls, not a milled trench: the rim rises and falls and the face bulges, so the
      // cutting has no even edge for the height grid to turn into teeth. Only above the wall's
      // foot: the road and the stone a wheel can touch stay as they were.
      const double rim = 2.2 * natural.noise.Fbm(x / 9.0 - 21, z / 9.0 + 6, 3);
      const double face = 0.6 * natural.noise.Fbm(x / 2.7 + 5, z / 2.7 + 13, 2);
      v += (rim * t + face * 4 * t * (1 - t)) * Smooth(0.45, 0.8, t);
    }
    // Far from the road the ground is its own again, so the road's shaping fades out.
    v = Mix(v, nat, Smooth(kReach * 0.6, kReach, a));
    g.h[k] = v;
  }

  // Rivers across the road: a channel through the whole map, crossed by a bridge or a ford.
  for (const Crossing& c : crossings) {
    const PathPoint& at = path[c.index];
    const double hw = c.s->width * 0.5;
    const double yaw = std::atan2(at.t.x, at.t.z) * 180 / kPi;
    for (size_t k = 0; k < g.h.size(); ++k) {
      const double x = (k % n) * g.spacing, z = (k / n) * g.spacing;
      const V2 rel = Sub({x, z}, at.p);
      const double u = std::fabs(Dot(rel, at.t));  // across the river
      if (u > hw + 6) continue;
      const double onRoad = std::fabs(Dot(rel, Right(at.t)));
      const bool fordStrip = c.s->crossing == "ford" && onRoad <= at.half + 0.5;
      const double bed = fordStrip ? c.water - 0.3 : c.bed;
      const double carved = Mix(bed, g.h[k], Smooth(hw, hw + 6, u));
      if (fordStrip) g.h[k] = Mix(bed, g.h[k], Smooth(hw, hw + 6, u));
      else g.h[k] = std::min(g.h[k], carved);
      if (u < hw + 2) g.wet[k] = 1;
      // The surface reaches over the whole carved channel, so no dry hollow shows under its edge.
      g.waterLine[k] = std::max(g.waterLine[k], c.water);
    }
    // The road must meet this river only at its crossing.
    for (size_t i = 0; i < count; ++i) {
      if (std::abs(static_cast<int>(i) - c.index) <= c.halfSpan + 4) continue;
      if (std::fabs(Dot(Sub(path[i].p, at.p), at.t)) < hw + 6 &&
          std::fabs(Dot(Sub(path[i].p, at.p), Right(at.t))) < d.size) {
        error = "the track meets the river of " + std::to_string(c.s->at) + " again " + std::to_string(i) + " m along";
        return false;
      }
    }
    const double len = d.size * 1.6;
    if (c.s->crossing == "bridge") {
      g.water.push_back({at.p.x, c.water - 1.0, at.p.z, len, 2.0, c.s->width, yaw, true});
      g.bridges.push_back({at.p.x, at.road, at.p.z, c.s->width + 14, at.half * 2 + 0.6, yaw});
    } else {
      // Deep water either side of the ford strip; the strip itself only looks wet.
      const double strip = at.half + 1.5;
      const double side = len * 0.5;
      const V2 r = Right(at.t);
      for (int sgn : {-1, 1}) {
        const double off = sgn * (strip + side * 0.5);
        g.water.push_back({at.p.x + r.x * off, c.water - 1.0, at.p.z + r.z * off, side, 2.0, c.s->width, yaw, true});
      }
      g.water.push_back({at.p.x, c.water - 0.5, at.p.z, strip * 2, 1.0, c.s->width, yaw, false});
    }
  }

  // Water beside the road: a channel along one bank of the track.
  for (const Stretch& s : d.stretches) {
    if (s.kind != "bank") continue;
    // Still water lies level: one water line for the whole stretch, under its lowest stretch of road.
    double lowest = 1e9;
    for (int i = IndexAt(path, s.from); i <= IndexAt(path, s.to); ++i) lowest = std::min(lowest, path[i].road);
    const double water = lowest - 1.2, bed = water - s.depth;
    for (size_t k = 0; k < g.h.size(); ++k) {
      if (g.nearest[k] < 0) continue;
      const int i = g.nearest[k];
      const double w = StretchWeight(s, i, count, 20);
      if (w <= 0) continue;
      const PathPoint& p = path[i];
      const double x = (k % n) * g.spacing, z = (k / n) * g.spacing;
      const double a = s.side * Dot(Sub({x, z}, p.p), Right(p.t));
      if (a < p.half + 0.5) continue;
      double carved = g.h[k];
      if (a < s.offset) carved = Mix(g.h[k], bed, Smooth(p.half + 0.5, s.offset, a));
      else if (a < s.offset + s.width) carved = bed;
      else carved = Mix(bed, g.h[k], Smooth(s.offset + s.width, s.offset + s.width + 8, a));
      g.h[k] = Mix(g.h[k], std::min(g.h[k], carved), w);
      if (w > 0.5 && a > s.offset - 2 && a < s.offset + s.width + 3) g.wet[k] = 1;
      if (a < s.offset + s.width + 8) g.waterLine[k] = std::max(g.waterLine[k], water);
    }
    const int i0 = IndexAt(path, s.from), i1 = IndexAt(path, s.to);
    for (int i = i0; i < i1; i += 12) {
      const int mid = std::min(i + 6, i1);
      const PathPoint& p = path[mid];
      const V2 r = Right(p.t);
      const double off = s.side * (s.offset + s.width * 0.5);
      // Overlapping volumes only sense the truck; the surface the player sees is one mesh.
      const double yaw = std::atan2(p.t.x, p.t.z) * 180 / kPi;
      g.water.push_back({p.p.x + r.x * off, water - 1.0, p.p.z + r.z * off, s.width + 2, 2.0, 14, yaw, true});
    }
  }

  g.minH = *std::min_element(g.h.begin(), g.h.end()) - 0.5;
  g.maxH = *std::max_element(g.h.begin(), g.h.end()) + 0.5;

  for (const Layout& l : d.layouts) {
    const int metres = FinishIndex(l, g) - kSpawnIndex;
    if (metres < 400 || metres > 2000) {
      error = "a layout's finish stands " + std::to_string(metres) + " m from the start; 400 m to 2 km make a level";
      return false;
    }
  }

  // Speeds the road allows: its bends, its bumps and passes, the bridges and fords, steep descents.
  for (size_t i = 0; i < count; ++i) {
    PathPoint& p = path[i];
    const size_t a = i >= 8 ? i - 8 : 0, b = std::min(count - 1, i + 8);
    const double turn = std::acos(std::clamp(Dot(path[a].t, path[b].t), -1.0, 1.0));
    const double curvature = turn / std::max(1.0, static_cast<double>(b - a));
    double v = 1e9;
    if (curvature > 1e-5) v = std::sqrt(1.3 / curvature) * 3.6;            // a gentle 1.3 m/s² sideways for the load
    if (p.bump > 0.02) v = std::min(v, p.bumpSpacing >= 12 ? 13.0 : 9.0);  // long whoops roll, short ones jolt
    if (p.crests && p.bump > 0.02) v = std::min(v, 8.0);                   // each sharp top is a jolt
    if (p.pass) v = std::min(v, 11.0);
    if (std::fabs(p.cross) > 0.03) v = std::min(v, 12.0);
    const double grade = (path[b].road - path[a].road) / std::max(1.0, static_cast<double>(b - a));
    if (grade < -0.09) v = std::min(v, 14.0);
    if (std::fabs(grade) > 0.14) v = std::min(v, 12.0);
    for (const Crossing& c : crossings)
      if (std::abs(static_cast<int>(i) - c.index) < c.halfSpan + 10)
        v = std::min(v, c.s->crossing == "ford" ? 8.0 : 14.0);
    p.speedKmh = std::max(6.0, v);
  }
  // Slow down before what needs it, braking gently.
  for (size_t i = count - 1; i-- > 0;) {
    const double next = path[i + 1].speedKmh / 3.6;
    const double allowed = std::sqrt(next * next + 2 * 0.9 * 1.0) * 3.6;
    path[i].speedKmh = std::min(path[i].speedKmh, allowed);
  }

  // Rocks and trees by rule: off the road, on ground that is not too steep, not in water.
  std::mt19937 rng(d.seed * 7919u + 13);
  std::uniform_real_distribution<double> unit(0, 1);
  auto clearOfRoad = [&](double x, double z, double margin) {
    const int xi = std::clamp(static_cast<int>(std::lround(x / g.spacing)), 0, n - 1);
    const int zi = std::clamp(static_cast<int>(std::lround(z / g.spacing)), 0, n - 1);
    const size_t k = static_cast<size_t>(zi) * n + xi;
    if (g.wet[k] > 0) return false;
    for (const Bridge& b : g.bridges)
      if (std::hypot(x - b.x, z - b.z) < b.length * 0.5 + 8) return false;
    return g.nearest[k] < 0 || g.nearestDist[k] > path[g.nearest[k]].half + margin;
  };
  for (int tries = 0; tries < d.trees * 40 && static_cast<int>(g.trees.size()) < d.trees; ++tries) {
    const double x = 5 + unit(rng) * (d.size - 10), z = 5 + unit(rng) * (d.size - 10);
    // Woods and clearings: a slow noise decides where trees stand thick.
    const double wood = natural.noise.Fbm(x / 90.0 + 40, z / 90.0 - 20, 2);
    if (wood < 0.05 + 0.5 * unit(rng)) continue;
    if (!clearOfRoad(x, z, 6) || g.SlopeDeg(x, z) > 28) continue;
    g.trees.push_back({x, z});
  }
  for (int tries = 0; tries < d.rocks * 40 && static_cast<int>(g.rocks.size()) < d.rocks; ++tries) {
    const double x = 5 + unit(rng) * (d.size - 10), z = 5 + unit(rng) * (d.size - 10);
    if (!clearOfRoad(x, z, 3)) continue;
    const double s = 0.6 + 2.2 * unit(rng) * unit(rng);
    // Rocks a truck can reach from the road are solid; the far ones are only seen.
    const int xi = std::clamp(static_cast<int>(std::lround(x / g.spacing)), 0, n - 1);
    const int zi = std::clamp(static_cast<int>(std::lround(z / g.spacing)), 0, n - 1);
    const bool nearRoad = g.nearest[static_cast<size_t>(zi) * n + xi] >= 0 &&
                          g.nearestDist[static_cast<size_t>(zi) * n + xi] < d.roadHalfWidth + 16;
    g.rocks.push_back(
        {x, g.At(x, z) + s * 0.15, z, s * (0.9 + 0.4 * unit(rng)), s * 0.6, s, unit(rng) * 360, nearRoad});
  }
  // The walls of each pass: boulders along both edges, solid, so the pass is narrow for real.
  // Each side keeps its own uneven stride and the stones differ in size and how deep they sit,
  // so the walls read as tumbled rock and not a kerb; none stands nearer the road than before.
  for (int sgn : {-1, 1}) {
    double next = 0;
    for (size_t i = 0; i < count; ++i) {
      const PathPoint& p = path[i];
      if (!p.pass) {
        next = static_cast<double>(i);
        continue;
      }
      if (static_cast<double>(i) < next) continue;
      const V2 r = Right(p.t);
      const double s = 1.1 + 0.9 * unit(rng) * (0.6 + 0.4 * unit(rng));
      const double off = sgn * (p.half + 0.4 + s * 0.5 + 0.6 * unit(rng));
      const double x = p.p.x + r.x * off, z = p.p.z + r.z * off;
      const double sink = 0.05 + 0.3 * unit(rng);
      g.rocks.push_back({x, g.At(x, z) + s * sink, z, s * (0.85 + 0.3 * unit(rng)), s * (0.7 + 0.4 * unit(rng)),
                         s * (0.9 + 0.4 * unit(rng)), unit(rng) * 360, true, true});
      next = static_cast<double>(i) + 3.0 + 3.5 * unit(rng);
    }
  }
  // Trees by the road too: the woods stand where the noise says, which may be nowhere near the
  // track, and a drive with nothing passing by is dull. Loose groups along both sides, clear of
  // the shoulders. Their own random stream, so the woods and rocks stay where they were.
  std::mt19937 roadsideRng(d.seed * 104729u + 71);
  const size_t wanted = g.trees.size() + static_cast<size_t>(std::max(0, d.roadsideTrees));
  for (int tries = 0; tries < d.roadsideTrees * 40 && g.trees.size() < wanted; ++tries) {
    const PathPoint& p = path[static_cast<size_t>(unit(roadsideRng) * (count - 1))];
    // Groups, not an avenue: a slow noise along the road says where they gather.
    const double group = natural.noise.Fbm(p.p.x / 45.0 - 7, p.p.z / 45.0 + 3, 2);
    if (group < -0.15 + 0.45 * unit(roadsideRng)) continue;
    const double side = unit(roadsideRng) < 0.5 ? -1 : 1;
    const double off = side * (p.half + 8 + 40 * unit(roadsideRng) * unit(roadsideRng));
    const V2 r = Right(p.t);
    const double x = p.p.x + r.x * off, z = p.p.z + r.z * off;
    if (x < 5 || z < 5 || x > d.size - 5 || z > d.size - 5) continue;
    if (!clearOfRoad(x, z, 7) || g.SlopeDeg(x, z) > 28) continue;
    const int xi = std::clamp(static_cast<int>(std::lround(x / g.spacing)), 0, n - 1);
    const int zi = std::clamp(static_cast<int>(std::lround(z / g.spacing)), 0, n - 1);
    if (g.At(x, z) < g.waterLine[static_cast<size_t>(zi) * n + xi] + 0.4) continue;  // not out of the water's edge
    g.trees.push_back({x, z});
  }
  return true;
}

}  // namespace levelgen
