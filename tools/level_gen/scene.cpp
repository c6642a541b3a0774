#include "level_gen/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "level_gen/noise.h"
#include "level_gen/trees.h"

namespace levelgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

Json V(double x, double y, double z) { return Json::array({x, y, z}); }
Json Col(double r, double g, double b) { return Json::array({r, g, b}); }
Json Col(const Rgb3& c) { return Json::array({c[0], c[1], c[2]}); }
double R2(double v) { return std::round(v * 100) / 100; }
double R3(double v) { return std::round(v * 1000) / 1000; }

// Returns a single component, not a list, so callers wrap it in the components array of the object
// that is to be drawn.
Json Look(const std::string& mesh, Json colour, double gloss = 0.1) {
  return Json{{"type", "MeshRenderer"},
              {"mesh", mesh},
              {"material", {{"colors", {{"_Color", colour}}}, {"floats", {{"_Glossiness", gloss}}}}}};
}

// Empty lists are left out altogether, so an object without children has no "children" key at all.
Json Obj(const std::string& name, Json pos, Json components = Json::array(), Json children = Json::array()) {
  Json o{{"name", name}, {"position", pos}};
  if (!components.empty()) o["components"] = components;
  if (!children.empty()) o["children"] = children;
  return o;
}

// A piece of cargo: its prefab and where it lies on the bed (x across, y up from the floor, z along).
struct Piece {
  double x, y, z;
};
// All pieces of a load share one prefab; their order here is the order in which Load numbers them.
struct Kind {
  std::string prefab;
  std::vector<Piece> pieces;
};

// A name that matches none of the four falls through to crates, so a misspelt cargo gives crates
// and no error. Sacks, barrels and crates come to 10 pieces, logs and pipes to 9. LoadPaths
// compares these counts, so adding or removing a piece can change which cargoes may stand in for
// each other.
Kind CargoKind(const std::string& name) {
  Kind k;
  if (name == "sacks") {
    k.prefab = "CargoSack";
    for (double z : {-0.9, -0.45, 0.0, 0.45, 0.9})
      for (double x : {-0.4, 0.4}) k.pieces.push_back({x, 0.18, z});
  } else if (name == "barrels") {
    k.prefab = "CargoBarrel";
    int row = 0;
    // Rows alternate three barrels and two, 3 + 2 + 3 + 2 = 10. The test reads row before it is
    // raised, so the first row is the one with three. The pairs at -0.28 and 0.28 sit about midway
    // between the barrels of the rows beside them.
    for (double z : {-0.84, -0.28, 0.28, 0.84}) {
      if (row++ % 2 == 0)
        for (double x : {-0.55, 0.0, 0.55}) k.pieces.push_back({x, 0.33, z});
      else
        for (double x : {-0.28, 0.28}) k.pieces.push_back({x, 0.33, z});
    }
  } else if (name == "logs") {
    k.prefab = "CargoLog";
    for (double x : {-0.6, -0.3, 0.0, 0.3, 0.6}) k.pieces.push_back({x, 0.17, 0});
    // The upper four lie midway between the lower five, as -0.45 is between -0.6 and -0.3, so they
    // rest in the hollows instead of balancing on top.
    for (double x : {-0.45, -0.15, 0.15, 0.45}) k.pieces.push_back({x, 0.45, 0});
  } else if (name == "pipes") {
    k.prefab = "CargoPipe";
    for (double x : {-0.5, -0.25, 0.0, 0.25, 0.5}) k.pieces.push_back({x, 0.14, 0});
    for (double x : {-0.375, -0.125, 0.125, 0.375}) k.pieces.push_back({x, 0.36, 0});
  } else {
    k.prefab = "CargoCrate";
    for (double z : {-0.62, 0.0, 0.62})
      for (double x : {-0.56, 0.0, 0.56}) k.pieces.push_back({x, 0.23, z});
    // The tenth crate stands on the middle one of the three by three below.
    k.pieces.push_back({0, 0.66, 0});
  }
  return k;
}

// A place on the ground with a heading, used to turn offsets seen from there into world positions.
struct Frame {
  double x, y, z, yaw;  // yaw in degrees, about y
  // Rotates the offset about y and adds the origin: lx is to the right, lz ahead. At yaw 90, one
  // unit ahead moves the point by +1 in x, and one unit to the right by -1 in z. Height is simply
  // added, so a slope of the road doesn't tilt what is placed.
  Json At(double lx, double ly, double lz) const {
    const double a = yaw * kPi / 180, c = std::cos(a), s = std::sin(a);
    return V(R3(x + lx * c + lz * s), R3(y + ly), R3(z - lx * s + lz * c));
  }
};

// x goes first so that 0 degrees faces +z and a tangent along +x gives 90, the same sense as
// Frame::At. Only the direction of t counts, not its length.
double YawOf(const PathPoint& p) { return std::atan2(p.t.x, p.t.z) * 180 / kPi; }

// A load laid out around its root, which the truck's spawn puts on the top of the bed floor: x to
// the right, y up, z to the front. It tags its pieces as cargo and counts them with its own counter.
Json Load(const std::string& name, const std::string& kind) {
  const Kind k = CargoKind(kind);
  Json pieces = Json::array();
  int n = 0;
  // Dropping the first five letters, "Cargo", turns CargoSack into Sack1, Sack2 and so on. A new
  // prefab needs the same five-letter start for its pieces to get sensible names.
  for (const Piece& p : k.pieces)
    pieces.push_back(
        Json{{"prefab", k.prefab}, {"name", k.prefab.substr(5) + std::to_string(++n)}, {"position", V(p.x, p.y, p.z)}});
  // The starting count is taken from the same list that made the children, so the two agree: 10
  // for sacks, 9 for logs.
  return Json{{"name", name},
              {"components",
               {{{"type", "TagGiver"}},
                {{"type", "Timer_and_Cargo_Counter"},
                 {"TrigerCounter", Json::array()},
                 {"TrigersOnStart", static_cast<double>(k.pieces.size())}}}},
              {"children", pieces}};
}

Json FinishArch(const PathPoint& p) {
  const Frame f{p.p.x, p.road, p.p.z, YawOf(p)};
  // With half at 4 the posts stand at -5.2 and 5.2, and the flags 1.6 further out at -6.8 and 6.8.
  const double span = p.half + 1.2;
  Json parts = Json::array();
  for (int sgn : {-1, 1}) {
    parts.push_back(Json{{"name", sgn < 0 ? "PostLeft" : "PostRight"},
                         {"position", f.At(sgn * span, 3.3, 0)},
                         {"scale", V(0.35, 3.3, 0.35)},
                         {"components", {Look("cylinder", Col(0.85, 0.85, 0.82), 0.3)}}});
    // Unlike the round posts, the flag needs the yaw: its cloth is 1.1 long and centred 0.55 along
    // z, so it runs from the pole forwards along the road.
    parts.push_back(Json{{"name", sgn < 0 ? "FlagLeft" : "FlagRight"},
                         {"position", f.At(sgn * (span + 1.6), 3.4, 0)},
                         {"rotation", V(0, R2(f.yaw), 0)},
                         {"children",
                          {Json{{"name", "Pole"},
                                {"position", V(0, 0, 0)},
                                {"scale", V(0.08, 3.4, 0.08)},
                                {"components", {Look("cylinder", Col(0.8, 0.8, 0.8), 0.4)}}},
                           Json{{"name", "Cloth"},
                                {"position", V(0, 2.6, 0.55)},
                                {"scale", V(0.04, 0.8, 1.1)},
                                {"components", {Look("box", Col(0.9, 0.15, 0.1))}}}}}});
  }
  // A chequered banner across the top, high enough that the chase camera looks under it.
  const int squares = 6;
  // The columns fill the gap between the posts exactly: a span of 5.2 gives squares about 1.73
  // wide, with centres from -4.33 to 4.33. The two rows are 0.45 high and 0.45 apart, so they meet
  // without a gap.
  for (int i = 0; i < squares; ++i) {
    const double w = 2 * span / squares;
    const double lx = -span + w * (i + 0.5);
    for (int r = 0; r < 2; ++r) {
      // Adding column and row flips the colour between neighbours both ways.
      const bool dark = (i + r) % 2 == 0;
      parts.push_back(Json{{"name", "Banner" + std::to_string(i) + (r ? "b" : "a")},
                           {"position", f.At(lx, 6.3 + r * 0.45, 0)},
                           {"rotation", V(0, R2(f.yaw), 0)},
                           {"scale", V(R3(w), 0.45, 0.2)},
                           {"components", {Look("box", dark ? Col(0.08, 0.08, 0.08) : Col(0.95, 0.95, 0.95))}}});
    }
  }
  // The box is 4 high around a centre at 2.0, so it starts at road level. Its width stops 0.2
  // short of each post's centre: a span of 5.2 gives 10.
  parts.push_back(Json{{"name", "FinishTrigger"},
                       {"layer", "Finish"},
                       {"tag", "Finish"},
                       {"position", f.At(0, 2.0, 0)},
                       {"rotation", V(0, R2(f.yaw), 0)},
                       {"components",
                        {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(R2(2 * span - 0.4), 4, 2.5)}},
                         {{"type", "OnFinishTriggerEnter"}}}}});
  return Json{{"name", "Finish"}, {"children", parts}};
}

// Takes every third path point, and the last one only if the steps land on it: 10 to 20 gives 10,
// 13, 16 and 19. Both ends must be valid indexes into g.path. Points and speeds are pushed
// together, so an index means the same place in both lists.
Json Route(const Ground& g, int from, int to) {
  Json points = Json::array(), speeds = Json::array();
  for (int i = from; i <= to; i += 3) {
    const PathPoint& p = g.path[i];
    points.push_back(V(R2(p.p.x), R2(p.road), R2(p.p.z)));
    speeds.push_back(std::round(p.speedKmh * 10) / 10);
  }
  return Json{{"name", "Route"}, {"components", {{{"type", "LevelRoute"}, {"points", points}, {"speedsKmh", speeds}}}}};
}

Json Water(const Description& d, const Ground& g) {
  Json list = Json::array();
  int n = 0;
  // The volumes that drown the truck carry no look of their own: the surface is one mesh.
  for (const WaterBox& w : g.water) {
    if (!w.trigger) continue;
    list.push_back(Json{
        {"name", "Water" + std::to_string(++n)},
        {"tag", "Water"},
        {"layer", "Water"},
        {"position", V(R2(w.x), R2(w.y), R2(w.z))},
        {"rotation", V(0, R2(w.yaw), 0)},
        {"components",
         Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(R2(w.sx), R2(w.sy), R2(w.sz))}}})}});
  }
  // Under the surface a ford's firm strip looks like the deep pools either side, so striped stakes
  // mark its edges, as on a real crossing. Drawn only: the truck may brush them.
  int stakes = 0;
  for (const WaterBox& w : g.water) {
    if (w.trigger) continue;
    const Frame f{w.x, w.y + w.sy * 0.5, w.z, w.yaw};  // y: the water line
    const double across = w.sx * 0.5 - 0.4;
    const int count = std::max(2, static_cast<int>(w.sz / 3.5) + 1);
    for (int i = 0; i < count; ++i) {
      const double along = -w.sz * 0.5 + w.sz * i / (count - 1);
      for (int sgn : {-1, 1}) {
        const std::string name = "FordStake" + std::to_string(++stakes);
        list.push_back(Json{{"name", name},
                            {"position", f.At(sgn * across, 0.2, along)},
                            {"scale", V(0.16, 0.9, 0.16)},
                            {"components", {Look("cylinder", Col(0.92, 0.92, 0.9), 0.2)}},
                            {"children",
                             {Json{{"name", "Band"},
                                   {"position", V(0, 0.55, 0)},
                                   {"scale", V(1.1, 0.3, 1.1)},
                                   {"components", {Look("cylinder", Col(0.85, 0.12, 0.08), 0.2)}}}}}});
      }
    }
  }
  if (!g.water.empty()) {
    Json material{{"shader", "Water"},
                  {"renderQueue", 3000},
                  {"colors", {{"_ShallowColor", Col(d.look.waterShallow)}, {"_DeepColor", Col(d.look.waterDeep)}}},
                  {"floats", {{"_Glossiness", 0.85}}}};
    Json surface{{"type", "MeshRenderer"},
                 {"mesh", "meshes/" + d.scene + "_water.obj"},
                 {"castShadows", false},
                 {"material", material}};
    list.push_back(Json{{"name", "Surface"}, {"position", V(0, 0, 0)}, {"components", Json::array({surface})}});
  }
  return Json{{"name", "Rivers"}, {"children", list}};
}

Json Bridges(const Ground& g) {
  Json list = Json::array();
  int n = 0;
  for (const Bridge& b : g.bridges) {
    Json parts = Json::array();
    // The deck is 0.5 thick and centred 0.25 down, which puts its top at b.y. The look is a child
    // with its own scale, so the collider's object stays unscaled and its size can be given in
    // full.
    parts.push_back(Json{{"name", "Deck"},
                         {"position", V(0, -0.25, 0)},
                         {"components", {{{"type", "BoxCollider"}, {"size", V(R2(b.width), 0.5, R2(b.length))}}}},
                         {"children",
                          {Json{{"name", "Look"},
                                {"scale", V(R2(b.width), 0.5, R2(b.length))},
                                {"components", {Look("box", Col(0.45, 0.33, 0.22), 0.15)}}}}}});
    // One pass does a rail and a pier, but the sign means across for the rail and along for the
    // pier. A rail is 0.2 thick and centred 0.1 in from the edge, so its outer face is flush with
    // the deck.
    for (int sgn : {-1, 1}) {
      parts.push_back(Json{{"name", sgn < 0 ? "RailLeft" : "RailRight"},
                           {"position", V(R2(sgn * (b.width * 0.5 - 0.1)), 0.45, 0)},
                           {"components", {{{"type", "BoxCollider"}, {"size", V(0.2, 0.9, R2(b.length - 1))}}}},
                           {"children",
                            {Json{{"name", "Look"},
                                  {"scale", V(0.2, 0.9, R2(b.length - 1))},
                                  {"components", {Look("box", Col(0.38, 0.27, 0.18))}}}}}});
      // A pier is 6 high and centred 3.2 down, so its top at -0.2 ends inside the deck and no gap
      // shows. It has no collider.
      parts.push_back(Json{{"name", sgn < 0 ? "PierNear" : "PierFar"},
                           {"position", V(0, -3.2, R2(sgn * b.length * 0.22))},
                           {"scale", V(R2(b.width * 0.8), 6, 0.9)},
                           {"components", {Look("box", Col(0.5, 0.48, 0.44))}}});
    }
    list.push_back(Json{{"name", "Bridge" + std::to_string(++n)},
                        {"position", V(R2(b.x), R2(b.y), R2(b.z))},
                        {"rotation", V(0, R2(b.yaw), 0)},
                        {"children", parts}});
  }
  return Json{{"name", "Bridges"}, {"children", list}};
}

Json Rocks(const Description& d, const Ground& g) {
  std::mt19937 rng(d.seed + 5);
  std::uniform_real_distribution<double> unit(0, 1);
  Json list = Json::array();
  int n = 0;
  for (const Placed& r : g.rocks) {
    // Weathered stone a shade darker than the sunlit ground, so a boulder reads as stone and
    // not as a pale blob.
    const double shade = 0.75 + 0.3 * unit(rng);
    const Rgb3& rc = d.look.rockColor;
    Json o{{"name", "Rock" + std::to_string(++n)},
           {"position", V(R2(r.x), R2(r.y), R2(r.z))},
           {"rotation", V(R2(unit(rng) * 20 - 10), R2(r.yaw), 0)},
           {"scale", V(R2(r.sx), R2(r.sy), R2(r.sz))},
           {"components", Json::array({Look("sphere", Col(rc[0] * shade, rc[1] * shade, rc[2] * shade), 0.05)})}};
    if (!r.shadow) o["components"][0]["castShadows"] = false;
    if (r.collider) {
      o["layer"] = "Default";
      o["components"].push_back({{"type", "BoxCollider"}, {"size", V(0.8, 0.8, 0.8)}});
    }
    list.push_back(o);
  }
  return Json{{"name", "Rocks"}, {"children", list}};
}

// Trunks a truck can reach from the track stand for real, by the same rule as the rocks; trees
// further out, and bushes, stay pictures. A six-sided column per trunk follows its tree's drawn
// stem, turned as the renderer turns that tree, a little thinner so that the bark is what the
// truck is seen to touch. The columns are gathered into one static mesh per square of ground:
// nothing that wakes, and a body meets only the meshes whose trunks stand near it, where one mesh
// over the whole level would be paired with every body on it at every step.
Json TreeTrunks(const Description& d, const Ground& g, const Json& kinds) {
  // Squares of 24 m cost least among 16 to 64 m on the levels' loops: smaller ones add entries
  // for the broad phase to keep, larger ones pair a body with trees it cannot reach.
  constexpr double kInside = 0.85, kBelow = 0.5, kCell = 24;
  constexpr int kSides = 6;
  struct Cell {
    Json vertices = Json::array(), triangles = Json::array();
  };
  std::map<std::pair<int, int>, Cell> cells;  // by (x, z) square, so the order is the ground's
  for (size_t n = 0; n < g.trees.size(); ++n) {
    const V2& t = g.trees[n];
    const TreeStem stem = StemOf(static_cast<TreeKind>(kinds[n].get<int>()));
    if (stem.base <= 0) continue;
    const int xi = std::clamp(static_cast<int>(std::lround(t.x / g.spacing)), 0, g.n - 1);
    const int zi = std::clamp(static_cast<int>(std::lround(t.z / g.spacing)), 0, g.n - 1);
    const size_t k = static_cast<size_t>(zi) * g.n + xi;
    if (g.nearest[k] < 0 || g.nearestDist[k] >= d.roadHalfWidth + 16) continue;
    // Where the terrain draws the tree: its position is stored as a fraction of the ground's size.
    const double cx = R3(t.x / g.size) * g.size, cz = R3(t.z / g.size) * g.size, y = g.At(cx, cz);
    Cell& cell = cells[{static_cast<int>(std::floor(cx / kCell)), static_cast<int>(std::floor(cz / kCell))}];
    Json& vertices = cell.vertices;
    Json& triangles = cell.triangles;
    // The renderer's turn for the tree of this index, about the vertical.
    const double yaw = static_cast<double>((static_cast<uint32_t>(n) * 2654435761u) % 360u) * 3.14159265358979 / 180;
    const double c = std::cos(yaw), s = std::sin(yaw);
    auto turned = [&](double x, double z) { return V2{x * c + z * s, -x * s + z * c}; };
    // The stem's axis, carried on below the ground so no slope leaves a gap under it.
    const double len = std::sqrt(stem.topX * stem.topX + stem.topY * stem.topY + stem.topZ * stem.topZ);
    const double below = kBelow / (stem.topY / len);
    const V2 top = turned(stem.topX, stem.topZ);
    const double ax = top.x / len, ay = stem.topY / len, az = top.z / len;
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < kSides; ++i) {
      const double a = i * 2 * 3.14159265358979 / kSides;
      const double ox = std::cos(a), oz = std::sin(a);
      const double r0 = stem.base * kInside, r1 = stem.tip * kInside;
      vertices.push_back(V(R3(cx - ax * below + r0 * ox), R3(y - ay * below), R3(cz - az * below + r0 * oz)));
      vertices.push_back(V(R3(cx + top.x + r1 * ox), R3(y + stem.topY), R3(cz + top.z + r1 * oz)));
    }
    for (int i = 0; i < kSides; ++i) {
      const int b0 = base + 2 * i, t0 = b0 + 1, b1 = base + 2 * ((i + 1) % kSides), t1 = b1 + 1;
      for (int v : {b0, t0, b1, b1, t0, t1}) triangles.push_back(v);
    }
  }
  Json list = Json::array();
  for (auto& [at, cell] : cells)
    list.push_back(Json{{"name", "Trunks_" + std::to_string(at.first) + "_" + std::to_string(at.second)},
                        {"components", Json::array({{{"type", "MeshCollider"},
                                                     {"convex", false},
                                                     {"vertices", std::move(cell.vertices)},
                                                     {"triangles", std::move(cell.triangles)}}})}});
  return Json{{"name", "TreeTrunks"}, {"children", list}};
}

// The loads of a layout, as paths from the scene's root.
std::vector<std::string> LoadPaths(const Layout& l, int which) {
  const std::string root = "Layout" + std::to_string(which + 1) + "/Cargo/";
  std::vector<std::string> out{root + "LoadA"};
  // A second load is offered only if it is another cargo with the same number of pieces: sacks and
  // barrels, 10 each, give two paths, sacks and logs just one.
  if (l.cargoAlt != l.cargo && CargoKind(l.cargo).pieces.size() == CargoKind(l.cargoAlt).pieces.size())
    out.push_back(root + "LoadB");
  return out;
}

// which counts from 0 but the names from 1, so layout 0 becomes Layout1, as LoadPaths also writes
// it.
Json LayoutObject(const Description& d, const Ground& g, int which) {
  const Layout& l = d.layouts[which];
  const int start = kSpawnIndex;
  const int finish = FinishIndex(l, g);
  Json loads = Json::array({Load("LoadA", l.cargo)});
  Json cargos = Json::array();
  for (const std::string& p : LoadPaths(l, which)) cargos.push_back(p);
  // Asks the list from LoadPaths instead of testing again, so LoadB is built exactly when a path
  // points to it.
  if (cargos.size() > 1) loads.push_back(Load("LoadB", l.cargoAlt));
  Json children = Json::array();
  children.push_back(Json{
      {"name", "Cargo"}, {"components", {{{"type", "CargoRandomChanger"}, {"Cargos", cargos}}}}, {"children", loads}});
  // The route runs 14 path points beyond the finish, or to the end of the path if that is nearer:
  // with 500 points and the finish at 490 it stops at 499.
  Json route = Route(g, start, std::min<int>(finish + 14, g.path.size() - 1));
  // Route knows nothing of layouts, so the top speed is added here, to its only component.
  route["components"][0]["topSpeedKmh"] = l.topSpeedKmh;
  children.push_back(route);
  children.push_back(FinishArch(g.path[finish]));
  return Json{{"name", "Layout" + std::to_string(which + 1)}, {"children", children}};
}

}  // namespace

Json MakeScene(const Description& d, const Ground& g) {
  Json objects = Json::array();
  objects.push_back(
      Json{{"name", "Environment"},
           {"components",
            {{{"type", "RenderEnvironment"},
              {"ambientLight", Col(d.look.ambient)},
              {"moonColor", Col(d.look.moon)},
              {"fog", true},
              {"fogMode", 3},
              {"fogDensity", 0.0026},
              {"fogColor", Col(d.fogColor[0], d.fogColor[1], d.fogColor[2])},
              {"skybox",
               {{"shader", "Sky"},
                {"floats", {{"_Exposure", 1.0}, {"_NightSky", 1.0}}},
                {"colors",
                 {{"_Tint", Col(1, 1, 1)},
                  {"_SkyTop", Col(d.look.skyTop)},
                  {"_SkyHorizon", Col(d.look.skyHorizon)},
                  {"_GroundColor", Col(d.look.skyGround)}}}}},
              {"sun", "Sun"}}}}});
  objects.push_back(Json{{"name", "Sun"},
                         {"tag", "Sun"},
                         {"rotation", V(d.sunRotation[0], d.sunRotation[1], d.sunRotation[2])},
                         {"components",
                          {{{"type", "Light"},
                            {"color", Col(d.look.sunColor)},
                            {"intensity", d.look.sunIntensity},
                            {"shadowBias", 0.05},
                            {"shadowNormalBias", 0.4},
                            {"fields", {{"type", 1}, {"shadows", 2}}}}}}});
  objects.push_back(Json{{"prefab", "LevelCommon"}, {"name", "LevelCommon"}});

  Json treeFractions = Json::array(), treeKinds = Json::array(), treeColors = Json::array(), treeMeshes = Json::array();
  for (int k = 0; k < kTreeKinds; ++k) treeMeshes.push_back(TreeMeshFile(static_cast<TreeKind>(k)));
  {
    // Kinds stand in groves: a slow noise leans each spot towards one kind. Their own random
    // stream, so where the trees stand does not move with what they are.
    std::mt19937 rng(d.seed * 31337u + 3);
    std::uniform_real_distribution<double> unit(0, 1);
    const Noise grove(d.seed + 77);
    double total = 0;
    for (double w : d.look.treeMix) total += w;
    for (const V2& t : g.trees) {
      treeFractions.push_back(V(R3(t.x / g.size), 0, R3(t.z / g.size)));
      double pick = std::clamp(unit(rng) * 0.6 + 0.4 * (0.5 + 0.5 * grove.Fbm(t.x / 70.0, t.z / 70.0, 2)), 0.0, 0.999) *
                    total;
      int kind = 0;
      for (int k = 0; k < kTreeKinds; ++k) {
        if (pick < d.look.treeMix[k]) {
          kind = k;
          break;
        }
        pick -= d.look.treeMix[k];
        kind = k;
      }
      while (d.look.treeMix[kind] <= 0 && kind > 0) --kind;
      treeKinds.push_back(kind);
      const double shade = 0.85 + 0.2 * unit(rng), s = d.look.tintSpread;
      treeColors.push_back(Json::array({R3(shade * (1 + s * (unit(rng) - 0.5))), R3(shade * (1 + s * (unit(rng) - 0.5))),
                                        R3(shade * (1 + s * (unit(rng) - 0.5))), 1}));
    }
  }
  const double white = 1.0 / 1.2;  // the ground's colours come from its own texture
  objects.push_back(Json{{"name", "Terrain"},
                         {"layer", "Terrain"},
                         {"position", V(0, R3(g.minH), 0)},
                         {"components",
                          {{{"type", "Terrain"},
                            {"heightMap", "terrain/" + d.scene + ".raw"},
                            {"size", V(g.size, R3(g.maxH - g.minH), g.size)},
                            {"grassColor", Json::array({white, white, white, 1})},
                            {"rockColor", Json::array({white, white, white, 1})},
                            {"detailTexture", "textures/" + d.scene + "_ground.png"},
                            {"detailTiling", g.size},
                            {"grainTexture", GrainTexture(d.look)},
                            {"grainTiling", 2.5},
                            {"treeMesh", TreeMeshFile(kPine)},
                            {"treeMeshes", treeMeshes},
                            {"treePositions", treeFractions},
                            {"treeKinds", treeKinds},
                            {"treeColors", treeColors},
                            {"treePalette", "textures/" + d.scene + "_trees.png"},
                            {"treeDistance", 380},
                            {"treeBillboardDistance", 70},
                            {"treeMaximumFullLODCount", 50},
                            {"treeCrossFadeLength", 12},
                            // The ground's own shading shows its hills; the truck, trees and rocks
                            // still cast onto it. This keeps the ground out of the shadow pass.
                            {"castShadows", false}},
                           {{"type", "TerrainCollider"}}}}});

  const PathPoint& s = g.path[kSpawnIndex];
  const Frame start{s.p.x, s.road + 0.02, s.p.z, YawOf(s)};
  Json loads = Json::array();
  for (int i = 0; i < 2; ++i)
    for (const std::string& p : LoadPaths(d.layouts[i], i)) loads.push_back(p);
  objects.push_back(Json{{"name", "CarSpawn"},
                         {"position", V(R3(start.x), R3(start.y), R3(start.z))},
                         {"rotation", V(0, R2(start.yaw), 0)},
                         {"components", {{{"type", "CarPrefabChanger"}, {"Loads", loads}}}}});
  objects.push_back(Json{{"prefab", "BirdsBehaviour"},
                         {"name", "Birds"},
                         {"position", start.At(-40, 30, 60)},
                         {"rotation", V(0, R2(start.yaw + 30), 0)}});
  objects.push_back(Water(d, g));
  objects.push_back(Bridges(g));
  objects.push_back(Rocks(d, g));
  objects.push_back(TreeTrunks(d, g, treeKinds));
  objects.push_back(Obj("LevelConfig", V(0, 0, 0),
                        Json::array({{{"type", "LevelConfig"}, {"m_p1", "Layout1"}, {"m_p2", "Layout2"}}})));
  for (int i = 0; i < 2; ++i) objects.push_back(LayoutObject(d, g, i));
  return Json{{"objects", objects}};
}

}  // namespace levelgen
