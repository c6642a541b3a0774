/*
 * Holds triangle meshes, builds the stock shapes, reads OBJ text and caches the results by name.
 * Each shape pushes vertices and counter-clockwise triangles into a Builder, whose Finish flips
 * them to the engine's winding and computes the bounds. ParseObj reaches the same winding by
 * mirroring x instead. Get ties these together: it looks in the cache, then tries the built-in
 * names, then reads the name as an asset. Every mesh carries its own id, which its destructor puts
 * on a released list, and a version that rises when MarkChanged is called.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/released_ids.h"

namespace engine {

namespace {
std::atomic<uint64_t> gNextMeshId{1};
render::ReleasedIds gReleased;
}  // namespace

// Can only grow the box, so it has to start from a real point, as RecalculateBounds does with the
// first vertex.
void Bounds::Encapsulate(const Vec3& p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

// Moves the centre, then sums the absolute matrix entries times the extents, which gives the half
// size of an axis-aligned box around the turned one without visiting eight corners. Extents (2, 1,
// 0) turned 90 degrees about z become (1, 2, 0). The result can be looser than the mesh itself,
// and the matrix must be affine because w is dropped.
Bounds Bounds::Transformed(const Mat4& m) const {
  const Vec3 c = Vec3(m * Vec4(center(), 1.0f));
  const Vec3 e = extents();
  Vec3 r(0);
  // glm stores columns first, so m[col][row] is the share of input axis col in output axis row.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r[row] += std::fabs(m[col][row]) * e[col];
  return {c - r, c + r};
}

Mesh::Mesh() : id_(gNextMeshId++) {}
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      vertices(o.vertices),
      normals(o.normals),
      uv(o.uv),
      indices(o.indices),
      id_(gNextMeshId++),
      bounds_(o.bounds_) {}
// The target keeps its id and only its version moves on, unlike the copy constructor, which takes
// a new id. Self-assignment changes neither.
Mesh& Mesh::operator=(const Mesh& o) {
  if (this == &o) return *this;
  name = o.name;
  vertices = o.vertices;
  normals = o.normals;
  uv = o.uv;
  indices = o.indices;
  bounds_ = o.bounds_;
  MarkChanged();
  return *this;
}
// Queues the id so that holders of data keyed by it can learn, through TakeReleased, that the mesh
// is gone.
Mesh::~Mesh() { gReleased.Add(id_); }

std::vector<uint64_t> Mesh::TakeReleased() { return gReleased.Take(); }

// Code that edits the arrays directly has to call this itself. RecalculateNormals and assignment
// do so; RecalculateBounds does not.
void Mesh::MarkChanged() { ++version_; }

// Adds each triangle's normal to its three corners, then normalises the sums. Triangles that share
// a vertex are therefore smoothed together, while an edge stays hard where each side has its own
// vertices. Every index must be below vertices.size(), as nothing here checks it.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  // Written as i + 2 < size so that an empty list does not underflow and one or two leftover
  // indices are ignored.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& a = vertices[indices[i]];
    const Vec3& b = vertices[indices[i + 1]];
    const Vec3& c = vertices[indices[i + 2]];
    // Front faces wind so that this cross product points inwards; the weight is the area.
    const Vec3 n = -glm::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
  }
  for (auto& n : normals) {
    const float len = glm::length(n);
    // Vertices used by no triangle, or only by ones without area, have a sum near zero; they get
    // straight up rather than a division by zero.
    n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
  }
  MarkChanged();
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  bounds_ = {vertices[0], vertices[0]};
  for (const auto& v : vertices) bounds_.Encapsulate(v);
}

namespace meshes {
namespace {

// Builders below are written in the familiar right-handed counter-clockwise order, which is
// easier to get right by eye; Finish turns every triangle round to the engine's winding.
struct Builder {
  Mesh m;
  uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& t) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(t);
    return static_cast<uint32_t>(m.vertices.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  // a b c d counter-clockwise around the outward normal.
  void QuadIdx(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Swapping the last two corners reverses a triangle: 0 1 2 becomes 0 2 1. The stored normals
  // already point outwards and stay untouched. The mesh is moved out, so the builder is finished
  // after this call.
  Mesh Finish(std::string name) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
    m.name = std::move(name);
    m.RecalculateBounds();
    return std::move(m);
  }
};

constexpr float kTau = 2.0f * math::kPi;

// A ring of latitude on a sphere of radius r whose centre sits at height yCentre.
void SphereBand(Builder& b, float r, float yCentre, int segments, float theta0, float theta1, int rings, float v0,
                float v1) {
  // Bands can be appended to a builder that already has vertices, so indices count from here.
  const uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / rings;
    const float theta = theta0 + (theta1 - theta0) * t;  // 0 at the top pole
    // Exact poles: a float sin(pi) is not zero, and the slivers it leaves would face at random.
    const bool pole = std::fabs(theta) < 1e-6f || std::fabs(theta - math::kPi) < 1e-6f;
    const float st = pole ? 0.0f : std::sin(theta), ct = pole ? (theta < 1 ? 1.0f : -1.0f) : std::cos(theta);
    // The last column repeats the first one's position with u at 0 instead of 1; sharing one
    // vertex would squeeze the whole texture backwards into the final segment. With 4 segments and
    // 2 rings that makes 3 rows of 5, 15 vertices, and 8 triangles once the empty ones at the
    // poles are left out.
    for (int s = 0; s <= segments; ++s) {
      const float phi = kTau * s / segments;
      const Vec3 n(st * std::cos(phi), ct, st * std::sin(phi));
      b.Vertex(n * r + Vec3(0, yCentre, 0), n, Vec2(1.0f - static_cast<float>(s) / segments, v0 + (v1 - v0) * t));
    }
  }
  const uint32_t stride = segments + 1;
  const bool topPole = theta0 < 1e-6f, bottomPole = std::fabs(theta1 - math::kPi) < 1e-6f;
  for (int i = 0; i < rings; ++i)
    for (int s = 0; s < segments; ++s) {
      // a is on the upper row and c straight below it, one stride further on.
      const uint32_t a = first + i * stride + s, c = a + stride;
      // Along phi, then down a ring, runs counter-clockwise around the outward normal. At a pole
      // one half of the quad has no area and is left out.
      if (!(topPole && i == 0)) b.Tri(a, a + 1, c + 1);
      if (!(bottomPole && i == rings - 1)) b.Tri(a, c + 1, c);
    }
}

}  // namespace

// Uses 24 vertices rather than 8, because each corner belongs to three faces with different
// normals and texture coordinates.
Mesh Box(const Vec3& size) {
  Builder b;
  const Vec3 h = size * 0.5f;
  struct Face {
    Vec3 n, u, v;
  };
  // u x v = n for each face, so (-u,-v) (+u,-v) (+u,+v) (-u,+v) runs counter-clockwise.
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
      {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    // The sum has 1 or -1 on each axis, which the half size then scales. For size (2, 4, 6),
    // corner(-1, -1) of the +x face is (1, -1, 1) times (1, 2, 3), so (1, -2, 3).
    auto corner = [&](float su, float sv) { return (f.n + f.u * su + f.v * sv) * h; };
    const uint32_t a = b.Vertex(corner(-1, -1), f.n, {0, 0});
    const uint32_t c1 = b.Vertex(corner(1, -1), f.n, {1, 0});
    const uint32_t c2 = b.Vertex(corner(1, 1), f.n, {1, 1});
    const uint32_t c3 = b.Vertex(corner(-1, 1), f.n, {0, 1});
    b.QuadIdx(a, c1, c2, c3);
  }
  return b.Finish("box");
}

// Lies flat at y = 0, with size.y measured along z. Two segments give 9 vertices in rows of 3 and
// 8 triangles; the cell at x = 1, z = 1 starts at vertex 4.
Mesh Plane(const Vec2& size, int segments) {
  // At least one segment, since the divisions below would otherwise be by zero.
  segments = std::max(1, segments);
  Builder b;
  for (int z = 0; z <= segments; ++z)
    for (int x = 0; x <= segments; ++x) {
      const float fx = static_cast<float>(x) / segments, fz = static_cast<float>(z) / segments;
      b.Vertex({(fx - 0.5f) * size.x, 0, (fz - 0.5f) * size.y}, {0, 1, 0}, {fx, fz});
    }
  const uint32_t stride = segments + 1;
  for (int z = 0; z < segments; ++z)
    for (int x = 0; x < segments; ++x) {
      const uint32_t a = z * stride + x;
      // +x then +z is clockwise around +y (x cross z = -y).
      b.QuadIdx(a, a + stride, a + stride + 1, a + 1);
    }
  return b.Finish("plane");
}

Mesh Quad(const Vec2& size) {
  Builder b;
  const Vec2 h = size * 0.5f;
  const Vec3 n(0, 0, -1);
  const uint32_t a = b.Vertex({-h.x, -h.y, 0}, n, {0, 0});
  const uint32_t c1 = b.Vertex({h.x, -h.y, 0}, n, {1, 0});
  const uint32_t c2 = b.Vertex({h.x, h.y, 0}, n, {1, 1});
  const uint32_t c3 = b.Vertex({-h.x, h.y, 0}, n, {0, 1});
  // x then y is counter-clockwise around +z, so round the other way for -z.
  b.QuadIdx(a, c3, c2, c1);
  return b.Finish("quad");
}

Mesh Sphere(float radius, int segments, int rings) {
  // Three sides and two rings are the least that still enclose a volume.
  segments = std::max(3, segments);
  rings = std::max(2, rings);
  Builder b;
  SphereBand(b, radius, 0, segments, 0, math::kPi, rings, 1, 0);
  return b.Finish("sphere");
}

namespace {
// Vertices go in as top and bottom pairs, so column s starts at first + 2 * s. The first quad is
// 0, 2, 3, 1 counted from first: along the top, down, and back.
void CylinderSide(Builder& b, float r, float y0, float y1, int segments) {
  const uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    const float phi = kTau * s / segments;
    const Vec3 n(std::cos(phi), 0, std::sin(phi));
    b.Vertex(n * r + Vec3(0, y1, 0), n, {1.0f - static_cast<float>(s) / segments, 1});
    b.Vertex(n * r + Vec3(0, y0, 0), n, {1.0f - static_cast<float>(s) / segments, 0});
  }
  for (int s = 0; s < segments; ++s) {
    const uint32_t top = first + 2 * s, bottom = top + 1;
    b.QuadIdx(top, top + 2, bottom + 2, bottom);
  }
}
// The disc has its own rim vertices with a flat normal; sharing the side's would shade the edge as
// if it were rounded. The rim maps to a circle of radius 0.5 around the middle of the texture.
void Cap(Builder& b, float r, float y, float ny, int segments) {
  const Vec3 n(0, ny, 0);
  const uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    const float phi = kTau * s / segments;
    b.Vertex({std::cos(phi) * r, y, std::sin(phi) * r}, n, {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
  }
  for (int s = 0; s < segments; ++s) {
    // The centre comes first, so rim point s is at centre + 1 + s. The repeated last rim point
    // lets a + 1 work without wrapping round.
    const uint32_t a = centre + 1 + s;
    // phi runs clockwise seen from above, counter-clockwise seen from below.
    if (ny > 0) b.Tri(centre, a + 1, a);
    else b.Tri(centre, a, a + 1);
  }
}
}  // namespace

Mesh Cylinder(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Builder b;
  CylinderSide(b, radius, -height * 0.5f, height * 0.5f, segments);
  Cap(b, radius, height * 0.5f, 1, segments);
  Cap(b, radius, -height * 0.5f, -1, segments);
  return b.Finish("cylinder");
}

Mesh Capsule(float radius, float height, int segments, int rings) {
  segments = std::max(3, segments);
  rings = std::max(1, rings);
  // Height counts the round ends: radius 0.5 and height 2 leave half at 0.5, for a straight part 1
  // long. A height below the diameter clamps to zero and gives a sphere, and the side is then
  // skipped because its triangles would have no area.
  const float half = std::max(0.0f, height * 0.5f - radius);
  Builder b;
  SphereBand(b, radius, half, segments, 0, math::kPi * 0.5f, rings, 1, 0.75f);
  if (half > 0) CylinderSide(b, radius, -half, half, segments);
  SphereBand(b, radius, -half, segments, math::kPi * 0.5f, math::kPi, rings, 0.25f, 0);
  return b.Finish("capsule");
}

namespace {

// The whole word must be a number, so "1.5x" fails. from_chars ignores the locale, which keeps the
// decimal point a point everywhere.
bool ParseFloat(std::string_view s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// The words are views into the line and are valid only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// 1-based, negative from the end; -1 when absent, -2 when out of range or malformed.
long ObjIndex(std::string_view s, size_t count) {
  if (s.empty()) return -1;
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v == 0) return -2;
  // With a count of 8, "1" gives 0, "-1" gives 7 and "9" is out of range. "-9" comes to -1, which
  // the check below turns into -2 so that it cannot pass for an absent field.
  const long idx = v > 0 ? v - 1 : static_cast<long>(count) + v;
  return idx >= 0 && idx < static_cast<long>(count) ? idx : -2;
}

}  // namespace

// Collects positions, normals and texture coordinates as they come and turns face corners into
// vertices. A face can refer only to lines above it, because indices are checked against the
// counts so far. Line types it does not know are skipped without an error, and out is written only
// on success.
bool ParseObj(std::string_view text, Mesh& out, std::string& error) {
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> tex;
  Mesh m;
  // Maps a position, texture and normal triple to its vertex. Corners that agree in all three
  // share one; a cube with 8 positions and 6 normals still needs 24.
  std::map<std::tuple<long, long, long>, uint32_t> seen;
  bool anyMissingNormal = false;
  int lineNo = 0;
  size_t start = 0;
  // Runs once more when start equals the size, so a last line without a newline is read; start
  // then passes the size and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so errors give the line number an editor
    // shows.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = Words(line);
    if (w.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (w[0] == "v" || w[0] == "vn") {
      if (w.size() < 4) return fail("expected three numbers");
      Vec3 v;
      for (int k = 0; k < 3; ++k)
        if (!ParseFloat(w[k + 1], v[k])) return fail("bad number '" + std::string(w[k + 1]) + "'");
      v.x = -v.x;  // right-handed file, left-handed engine
      (w[0] == "v" ? pos : nrm).push_back(v);
    } else if (w[0] == "vt") {
      if (w.size() < 3) return fail("expected two numbers");
      Vec2 t;
      if (!ParseFloat(w[1], t.x) || !ParseFloat(w[2], t.y)) return fail("bad texture coordinate");
      tex.push_back(t);
    } else if (w[0] == "f") {
      if (w.size() < 4) return fail("a face needs at least three corners");
      // Faces with more than three corners are cut into a fan from the first: 0 1 2 3 becomes 0 1
      // 2 and 0 2 3. That suits convex faces.
      std::vector<uint32_t> corners;
      for (size_t k = 1; k < w.size(); ++k) {
        std::string_view c = w[k];
        std::string_view fields[3];
        int n = 0;
        size_t s = 0;
        // Splits a corner at its slashes. "3//5" gives "3", an empty field and "5", so the texture
        // index is absent and the normal index is 4.
        while (n < 3) {
          size_t slash = c.find('/', s);
          fields[n++] = c.substr(s, slash == std::string_view::npos ? std::string_view::npos : slash - s);
          if (slash == std::string_view::npos) break;
          s = slash + 1;
        }
        const long vi = ObjIndex(fields[0], pos.size());
        const long ti = n > 1 ? ObjIndex(fields[1], tex.size()) : -1;
        const long ni = n > 2 ? ObjIndex(fields[2], nrm.size()) : -1;
        if (vi < 0 || ti == -2 || ni == -2) return fail("face corner '" + std::string(c) + "' refers to nothing");
        auto key = std::make_tuple(vi, ti, ni);
        auto it = seen.find(key);
        if (it == seen.end()) {
          m.vertices.push_back(pos[vi]);
          m.uv.push_back(ti >= 0 ? tex[ti] : Vec2(0));
          m.normals.push_back(ni >= 0 ? nrm[ni] : Vec3(0));
          anyMissingNormal |= ni < 0;
          it = seen.emplace(key, static_cast<uint32_t>(m.vertices.size() - 1)).first;
        }
        corners.push_back(it->second);
      }
      // Mirroring x already turned the file's counter-clockwise faces into the engine's winding.
      for (size_t k = 1; k + 1 < corners.size(); ++k)
        m.indices.insert(m.indices.end(), {corners[0], corners[k], corners[k + 1]});
    }
    // o, g, s, usemtl, mtllib: grouping and materials are not used by the engine.
  }
  if (m.indices.empty()) {
    error = "no faces";
    return false;
  }
  // One corner without a normal is enough to recompute them all, including those the file
  // supplied.
  if (anyMissingNormal) m.RecalculateNormals();
  m.RecalculateBounds();
  out = std::move(m);
  return true;
}

namespace {
std::unordered_map<std::string, std::shared_ptr<const Mesh>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<const Mesh>> cache;
  return cache;
}
}  // namespace

// Repeated calls with a name return the same mesh, or the same null, until ClearCache. "box" and
// "cube" are separate keys and so give two separate meshes.
std::shared_ptr<const Mesh> Get(std::string_view name) {
  auto& cache = Cache();
  std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> mesh;
  if (key == "box" || key == "cube") mesh = std::make_shared<Mesh>(Box());
  else if (key == "plane") mesh = std::make_shared<Mesh>(Plane());
  else if (key == "quad") mesh = std::make_shared<Mesh>(Quad());
  else if (key == "sphere") mesh = std::make_shared<Mesh>(Sphere());
  else if (key == "cylinder") mesh = std::make_shared<Mesh>(Cylinder());
  // Wide round things (a turntable many metres across) show the 24 sides of the plain one.
  else if (key == "cylinder_smooth") mesh = std::make_shared<Mesh>(Cylinder(0.5f, 2.0f, 96));
  else if (key == "capsule") mesh = std::make_shared<Mesh>(Capsule());
  else {
    std::string text, err;
    // A failure is remembered too, so a scene asking every frame logs it once.
    if (!Assets::ReadText(key, text, &err)) {
      Log::Write("Mesh '" + key + "' not found: " + err);
      cache[key] = nullptr;
      return nullptr;
    }
    mesh = std::make_shared<Mesh>();
    if (!ParseObj(text, *mesh, err)) {
      Log::Write("Mesh '" + key + "' cannot be read: " + err);
      cache[key] = nullptr;
      return nullptr;
    }
    // File meshes are named after their path; the built-in ones keep the name their builder gave,
    // so "cylinder_smooth" is still called "cylinder".
    mesh->name = key;
  }
  cache[key] = mesh;
  return mesh;
}

// Meshes that callers still hold stay alive through their shared pointers. Names that failed
// before are tried again on the next Get.
void ClearCache() { Cache().clear(); }

}  // namespace meshes
}  // namespace engine
