/*
 * Turns a height map or a list of heights into a grid of 0..1 samples, plants trees on it and
 * answers questions about height, slope and nearby trees. Rebuild loads the grid first and then
 * plants, because planting samples the grid. Queries take world positions, turn them into
 * fractions of the terrain's size and blend the grid samples around them. A version counter marks
 * changes to the grid or the trees, and the cell index behind TreesNear is rebuilt lazily when
 * that counter or the size has moved on.
 */
#include "engine/render/terrain.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// The length test comes first because the subtraction would wrap round for a string shorter than
// the suffix. Case matters: ".JSON" does not match ".json".
bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

void Terrain::Awake() { Rebuild(); }

// The order matters: trees take their height and slope from the grid. The version rises last and
// makes the tree index stale.
void Terrain::Rebuild() {
  LoadHeights();
  PlaceTrees();
  ++version_;
}

// A height map takes precedence over the `heights` field. The problems found here are collected in
// `error`, logged once at the end, and leave flat ground instead of stopping the load.
void Terrain::LoadHeights() {
  grid_.clear();
  gridColumns_ = gridRows_ = 0;
  std::string error;
  if (!heightMap.empty()) {
    std::vector<uint8_t> bytes;
    const std::string path = Assets::Path(heightMap);
    // Checked before the read, so a name that fails is not opened.
    if (!Assets::IsAssetName(heightMap)) {
      error = "the path leaves the asset folder";
    } else if (!render::ReadFileBytes(path, Assets::kMaxDataFileBytes, bytes, error)) {
      // reported below
    } else if (EndsWith(heightMap, ".json")) {
      Json doc = ParseDataJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (doc.is_discarded() || !doc.is_object() || !doc.value("heights", Json()).is_array()) {
        error = "expected {\"columns\": c, \"rows\": r, \"heights\": [...]}";
      } else {
        const int c = doc.value("columns", 0), r = doc.value("rows", 0);
        const Json& h = doc["heights"];
        // The cast makes the product a size_t, so large dimensions do not overflow int. With 3
        // columns and 2 rows exactly 6 heights are accepted.
        if (c < 2 || r < 2 || h.size() != static_cast<size_t>(c) * r) {
          error = "columns x rows does not match the number of heights";
        } else {
          grid_.reserve(h.size());
          // An entry that is not a number becomes 0 and the rest of the map is kept.
          for (const auto& v : h) grid_.push_back(v.is_number() ? std::clamp(v.get<float>(), 0.0f, 1.0f) : 0.0f);
          gridColumns_ = c;
          gridRows_ = r;
        }
      }
    } else if (EndsWith(heightMap, ".raw")) {
      const size_t samples = bytes.size() / 2;
      int c = columns, r = rows;
      // Without both dimensions the map is taken as square: 526338 bytes are 263169 samples, whose
      // root is 513. A count that is no square fails the next test, as 10 samples round to a side
      // of 3 and 9 is not 10.
      if (c <= 0 || r <= 0) c = r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(samples))));
      if (c < 2 || r < 2 || static_cast<size_t>(c) * r != samples) {
        error = "a raw height map must hold columns x rows 16-bit samples";
      } else {
        grid_.resize(samples);
        // Low byte first: the bytes 0x00 0x80 make 32768, or about 0.5 of the full height.
        for (size_t i = 0; i < samples; ++i) grid_[i] = (bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 65535.0f;
        gridColumns_ = c;
        gridRows_ = r;
      }
    } else {
      int w = 0, h = 0;
      if (render::DecodeHeights(bytes, w, h, grid_, error)) {
        if (w < 2 || h < 2) {
          error = "a height map needs at least 2 x 2 samples";
          grid_.clear();
        } else {
          gridColumns_ = w;
          gridRows_ = h;
        }
      }
    }
  } else if (columns >= 2 && rows >= 2 && heights.size() == static_cast<size_t>(columns) * rows) {
    // Clamped in the copy, so the public field keeps the values it was given.
    grid_ = heights;
    for (float& v : grid_) v = std::clamp(v, 0.0f, 1.0f);
    gridColumns_ = columns;
    gridRows_ = rows;
  } else if (!heights.empty()) {
    error = "columns x rows does not match the number of heights";
  }
  if (!error.empty())
    Log::Write("Terrain on " + object().Path() + ": height map '" + Assets::PrintableName(heightMap) + "': " + error +
               "; the terrain is flat");
  // A terrain with neither a map nor heights also lands here, without a log line.
  if (grid_.empty()) {
    // Flat, so the rest of the game (and its trees) still has ground to stand on.
    grid_.assign(4, 0.0f);
    gridColumns_ = gridRows_ = 2;
  }
}

// Clamping lets callers ask for one column or row past the edge and get the edge sample again. The
// grid must not be empty.
float Terrain::GridHeight(int x, int z) const {
  x = std::clamp(x, 0, gridColumns_ - 1);
  z = std::clamp(z, 0, gridRows_ - 1);
  return grid_[static_cast<size_t>(z) * gridColumns_ + x];
}

float Terrain::LocalHeight01(float fx, float fz) const {
  if (grid_.empty()) return 0;
  const float gx = std::clamp(fx, 0.0f, 1.0f) * (gridColumns_ - 1);
  const float gz = std::clamp(fz, 0.0f, 1.0f) * (gridRows_ - 1);
  const int x0 = static_cast<int>(std::floor(gx)), z0 = static_cast<int>(std::floor(gz));
  const float tx = gx - x0, tz = gz - z0;
  const float a = GridHeight(x0, z0), b = GridHeight(x0 + 1, z0);
  const float c = GridHeight(x0, z0 + 1), d = GridHeight(x0 + 1, z0 + 1);
  return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
}

Vec3 Terrain::GetPosition() const { return const_cast<Terrain*>(this)->transform().position(); }

// Uses the object's position only, not its rotation or scale. With the corner at x 100 and a width
// of 500, world x 225 is the fraction 0.25. An axis of size 0 reads the fraction 0 instead of
// dividing by it.
float Terrain::SampleHeight(const Vec3& world) const {
  const Vec3 p = GetPosition();
  const float fx = size.x != 0 ? (world.x - p.x) / size.x : 0;
  const float fz = size.z != 0 ? (world.z - p.z) / size.z : 0;
  return p.y + LocalHeight01(fx, fz) * size.y;
}

// Compares the heights one grid step to either side. With dx 1, heights of 10 on the left and 12
// on the right give an x of -1 before normalising, so the normal leans away from the rise. On
// level z its y is then about 0.71, the cosine of a 45 degree slope; PlaceTrees relies on that
// meaning of y.
Vec3 Terrain::SampleNormal(const Vec3& world) const {
  const float dx = size.x / std::max(1, gridColumns_ - 1);
  const float dz = size.z / std::max(1, gridRows_ - 1);
  const float hl = SampleHeight(world - Vec3(dx, 0, 0)), hr = SampleHeight(world + Vec3(dx, 0, 0));
  const float hd = SampleHeight(world - Vec3(0, 0, dz)), hu = SampleHeight(world + Vec3(0, 0, dz));
  return glm::normalize(Vec3((hl - hr) / (2 * dx), 1.0f, (hd - hu) / (2 * dz)));
}

// An index out of range takes the nearest valid one: -1 gives the first mesh, one too large the
// last.
const std::string& Terrain::TreeMeshName(int kind) const {
  if (treeMeshes.empty()) return treeMesh;
  return treeMeshes[static_cast<size_t>(std::clamp(kind, 0, static_cast<int>(treeMeshes.size()) - 1))];
}

Vec3 Terrain::TreeWorldPosition(const TreeInstance& t) const {
  const Vec3 p = GetPosition();
  return p + Vec3(t.position.x * size.x, t.position.y * size.y, t.position.z * size.z);
}

// Positions are taken as given and not put on the ground. The new version makes the next TreesNear
// index this list.
void Terrain::SetTreeInstances(std::vector<TreeInstance> trees) {
  trees_ = std::move(trees);
  ++version_;
}

namespace {
constexpr float kTreeCellMetres = 8;
constexpr int kMaxTreeCells = 512;  // a side; a huge ground gets larger cells rather than a huge table
}  // namespace

// Sorts tree indices by cell into one flat array, with a table of where each cell's run starts. It
// writes the mutable cache from a const method, so queries on one terrain must not overlap between
// threads.
void Terrain::IndexTrees() const {
  TreeCells& c = treeCells_;
  c.version = version_;
  c.size = size;
  // 500 metres at 8 a cell is 62.5, so 63 columns; 10000 metres would need 1250 and gets 512 cells
  // of about 19.5 metres.
  c.columns = std::clamp(static_cast<int>(std::ceil(size.x / kTreeCellMetres)), 1, kMaxTreeCells);
  c.rows = std::clamp(static_cast<int>(std::ceil(size.z / kTreeCellMetres)), 1, kMaxTreeCells);
  const auto cellOf = [&](const TreeInstance& t) {
    // The clamp puts a tree at fraction 1 in the last cell, not one past it.
    const int cx = std::clamp(static_cast<int>(t.position.x * static_cast<float>(c.columns)), 0, c.columns - 1);
    const int cz = std::clamp(static_cast<int>(t.position.z * static_cast<float>(c.rows)), 0, c.rows - 1);
    return static_cast<size_t>(cz) * static_cast<size_t>(c.columns) + static_cast<size_t>(cx);
  };
  // Counted, then placed: every cell's indices stay in the list's order.
  c.first.assign(static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows) + 1, 0);
  // Counts go one slot late, so the running sum below turns them into starts: cells with 2, 0 and
  // 3 trees give 0, 2, 2, 5.
  for (const TreeInstance& t : trees_) ++c.first[cellOf(t) + 1];
  for (size_t i = 1; i < c.first.size(); ++i) c.first[i] += c.first[i - 1];
  c.trees.resize(trees_.size());
  // A separate copy moves forward as cells fill, leaving the starts in `first` intact.
  std::vector<uint32_t> next(c.first.begin(), c.first.end() - 1);
  for (uint32_t i = 0; i < trees_.size(); ++i) c.trees[next[cellOf(trees_[i])]++] = i;
}

void Terrain::TreesNear(const Vec3& worldPoint, float radius, std::vector<uint32_t>& out) const {
  out.clear();
  // The negated comparisons also turn away NaN, which would fail a plain "less than" test and go
  // on.
  if (trees_.empty() || !(size.x > 0) || !(size.z > 0) || !(radius >= 0)) return;
  // `size` is a public field that can change without a new version, so it is compared as well.
  if (treeCells_.version != version_ || treeCells_.size != size) IndexTrees();
  const TreeCells& c = treeCells_;
  const Vec3 origin = GetPosition();
  // One cell more on each side: a tree's fraction and the cell it was filed under may round apart.
  const auto range = [](float from, float to, float extent, int cells, int& lo, int& hi) {
    // For a point at 100 with radius 10 on 500 metres of 63 cells, the span 11.34 to 13.86 becomes
    // cells 10 to 14.
    lo = static_cast<int>(std::floor(from / extent * static_cast<float>(cells))) - 1;
    hi = static_cast<int>(std::floor(to / extent * static_cast<float>(cells))) + 1;
    lo = std::clamp(lo, 0, cells - 1);
    hi = std::clamp(hi, 0, cells - 1);
    // Needed because the clamped cells are valid even for a circle wholly off the ground, which
    // would otherwise collect the edge trees.
    return from <= extent && to >= 0;
  };
  int x0, x1, z0, z1;
  const float lx = worldPoint.x - origin.x, lz = worldPoint.z - origin.z;
  if (!range(lx - radius, lx + radius, size.x, c.columns, x0, x1)) return;
  if (!range(lz - radius, lz + radius, size.z, c.rows, z0, z1)) return;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(c.columns) + static_cast<size_t>(x);
      out.insert(out.end(), c.trees.begin() + c.first[cell], c.trees.begin() + c.first[cell + 1]);
    }
  // Runs are joined row by row, which is not list order; the sort restores the ascending order
  // callers are promised.
  std::sort(out.begin(), out.end());
}

// An explicit list wins over `treeCount`. The generator starts from the seed on each call, so
// unchanged fields and ground give the same trees.
void Terrain::PlaceTrees() {
  trees_.clear();
  std::mt19937 rng(static_cast<uint32_t>(treeSeed));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Draws three random numbers a tree, in a fixed order; adding or moving a draw changes the trees
  // that follow. At the default scales a draw of 0.5 gives a height scale of 1.05, and the width
  // stays within a tenth of that.
  auto make = [&](float fx, float fz) {
    TreeInstance t;
    t.position = {fx, LocalHeight01(fx, fz), fz};
    const float s = treeMinScale + (treeMaxScale - treeMinScale) * unit(rng);
    t.heightScale = s;
    t.widthScale = s * (0.9f + 0.2f * unit(rng));
    const float shade = 0.8f + 0.2f * unit(rng);
    t.color = {shade, shade, shade, 1};
    return t;
  };
  if (!treePositions.empty()) {
    const int kinds = treeKindCount();
    for (size_t i = 0; i < treePositions.size(); ++i) {
      const Vec3& p = treePositions[i];
      // The listed y is not used: the tree stands at the grid's height.
      TreeInstance t = make(std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.z, 0.0f, 1.0f));
      // A kind the mesh list does not hold falls back to the first, so a short list draws trees
      // rather than nothing.
      if (i < treeKinds.size() && treeKinds[i] >= 0 && treeKinds[i] < kinds) t.kind = treeKinds[i];
      if (i < treeColors.size()) t.color = treeColors[i];
      trees_.push_back(t);
    }
    return;
  }
  if (treeCount <= 0) return;
  if (treeCount > kMaxTrees)
    Log::Write("Terrain on " + object().Path() + ": treeCount " + std::to_string(treeCount) + " is more than " +
               std::to_string(kMaxTrees) + "; " + std::to_string(kMaxTrees) + " are planted");
  const int wanted = std::min(treeCount, kMaxTrees);
  // Slopes are compared as cosines, which saves an arccosine a try: 35 degrees is about 0.82, and
  // a normal with a smaller y is too steep.
  const float maxSlopeCos = std::cos(std::clamp(treeMaxSlope, 0.0f, 90.0f) * math::kDeg2Rad);
  const Vec3 origin = GetPosition();
  // Bounded tries: steep or high ground may leave fewer trees than asked for, never a hang.
  const int tries = wanted * 30;
  // With the cap of 100000 trees the tries reach 3000000 at most, well within an int.
  for (int i = 0; i < tries && static_cast<int>(trees_.size()) < wanted; ++i) {
    // Keeps planted trees one hundredth of the size away from the borders.
    const float fx = 0.01f + 0.98f * unit(rng), fz = 0.01f + 0.98f * unit(rng);
    const float h = LocalHeight01(fx, fz);
    if (h < treeMinHeight || h > treeMaxHeight) continue;
    const Vec3 n = SampleNormal(origin + Vec3(fx * size.x, 0, fz * size.z));
    if (n.y < maxSlopeCos) continue;
    trees_.push_back(make(fx, fz));
  }
}

Terrain* Terrain::activeTerrain() {
  RenderSystem* rs = RenderSystem::Of(World::Current());
  return rs && !rs->terrains().empty() ? rs->terrains().front() : nullptr;
}

VARNOK_COMPONENT(Terrain, engine::Component) {
  t.Field("heightMap", &Terrain::heightMap);
  t.Field("columns", &Terrain::columns);
  t.Field("rows", &Terrain::rows);
  t.Field("heights", &Terrain::heights);
  t.Field("size", &Terrain::size);
  t.Field("grassColor", &Terrain::grassColor);
  t.Field("rockColor", &Terrain::rockColor);
  t.Field("detailTexture", &Terrain::detailTexture);
  t.Field("detailTiling", &Terrain::detailTiling);
  t.Field("grainTexture", &Terrain::grainTexture);
  t.Field("grainTiling", &Terrain::grainTiling);
  t.Field("grainDistance", &Terrain::grainDistance);
  t.Field("treeMesh", &Terrain::treeMesh);
  t.Field("treeCount", &Terrain::treeCount);
  t.Field("treeSeed", &Terrain::treeSeed);
  t.Field("treeMinHeight", &Terrain::treeMinHeight);
  t.Field("treeMaxHeight", &Terrain::treeMaxHeight);
  t.Field("treeMaxSlope", &Terrain::treeMaxSlope);
  t.Field("treeMinScale", &Terrain::treeMinScale);
  t.Field("treeMaxScale", &Terrain::treeMaxScale);
  t.Field("treePositions", &Terrain::treePositions);
  t.Field("treeMeshes", &Terrain::treeMeshes);
  t.Field("treeKinds", &Terrain::treeKinds);
  t.Field("treeColors", &Terrain::treeColors);
  t.Field("treePalette", &Terrain::treePalette);
  // Nothing from here down feeds the grid or the tree list, so changing these fields needs no
  // Rebuild.
  t.Field("drawTreesAndFoliage", &Terrain::drawTreesAndFoliage);
  t.Field("treeDistance", &Terrain::treeDistance);
  t.Field("treeBillboardDistance", &Terrain::treeBillboardDistance);
  t.Field("treeMaximumFullLODCount", &Terrain::treeMaximumFullLODCount);
  t.Field("treeCrossFadeLength", &Terrain::treeCrossFadeLength);
  t.Field("castShadows", &Terrain::castShadows);
}

}  // namespace engine
