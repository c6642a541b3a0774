// Turning collider components into Bullet shapes, and the transform helpers the world uses to
// notice what moved.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

// stb stays private to this file (static functions), so it cannot clash with another module's copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

namespace {

// Floor for box half extents and for sphere and capsule radii, so a collider with a zero size
// still gives Bullet a shape with some thickness.
constexpr float kMinExtent = 1e-4f;

Vec3 AbsScale(const Vec3& s) { return Vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)); }

// Scale acts first, then rotation, then translation, so the result takes points from the object's
// own frame into its parent's. RelativeMatrix chains these up the hierarchy.
Mat4 LocalMatrix(const Transform& t) {
  return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1.0f), t.localScale());
}

std::string Where(const Collider& c) { return c.object().Path() + " (" + c.type().name + ")"; }

// False can leave `out` half filled with the rows before the bad one, so the caller has to clear
// it. A row must be exactly three numbers.
bool ReadVec3List(const Json& j, std::vector<Vec3>& out) {
  if (!j.is_array()) return false;
  out.clear();
  out.reserve(j.size());
  for (const Json& v : j) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return false;
    out.emplace_back(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  }
  return true;
}

// Mesh files are JSON so that the generators in tools/ can write them without a binary format.
void LoadMeshAsset(ColliderState& s, const MeshCollider& m) {
  // Set before reading, so a file that fails is tried and logged once rather than at every
  // rebuild: BuildShape loads only while this is false.
  s.assetLoaded = true;
  std::string text, error;
  if (!Assets::ReadText(m.mesh, text, &error)) {
    Log::Write("MeshCollider " + Where(m) + ": cannot read mesh \"" + m.mesh + "\": " + error);
    return;
  }
  const Json doc = ParseDataJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Write("MeshCollider " + Where(m) + ": mesh \"" + m.mesh + "\" is not a JSON object");
    return;
  }
  if (!doc.contains("vertices") || !ReadVec3List(doc["vertices"], s.assetVertices)) {
    Log::Write("MeshCollider " + Where(m) + ": mesh \"" + m.mesh + "\" needs \"vertices\": [[x, y, z], ...]");
    // BuildShape takes non-empty asset vertices as a usable mesh, so the rows read before the bad
    // one must go.
    s.assetVertices.clear();
    return;
  }
  s.assetTriangles.clear();
  // Triangles are optional here because a convex hull needs only points. BuildShape refuses a
  // triangle mesh whose list is empty.
  if (auto it = doc.find("triangles"); it != doc.end() && it->is_array()) {
    for (const Json& i : *it) {
      if (!i.is_number_integer()) {
        Log::Write("MeshCollider " + Where(m) + ": mesh \"" + m.mesh +
                   "\" has a triangle index that is not a whole number");
        // Only the indices are dropped. The vertices stay, so a convex collider can still be built
        // from this file.
        s.assetTriangles.clear();
        return;
      }
      s.assetTriangles.push_back(i.get<int>());
    }
  }
}

// Height maps read the same way the terrain renderer reads them, so one file serves both.
void LoadHeightAsset(ColliderState& s, const HeightFieldCollider& h) {
  s.assetLoaded = true;
  s.assetHeights.clear();
  s.assetColumns = s.assetRows = 0;
  const std::string& name = h.heightMap;
  // Leaves the asset empty with 0 x 0 samples, which BuildShape's size check then refuses. Every
  // failure after this point goes through here, even once some heights are filled in.
  auto fail = [&](const std::string& why) {
    Log::Write("HeightFieldCollider " + Where(h) + ": height map \"" + Assets::PrintableName(name) + "\": " + why);
    s.assetHeights.clear();
    s.assetColumns = s.assetRows = 0;
  };
  if (!Assets::IsAssetName(name)) return fail("the path leaves the asset folder");
  std::string text, error;
  bool missing = false;
  if (!Assets::ReadFile(Assets::Path(name), Assets::kMaxDataFileBytes, text, &error, &missing))
    return fail(missing ? "cannot be read" : error);
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  if (name.ends_with(".json")) {
    const Json doc = ParseDataJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (doc.is_discarded() || !doc.is_object() || !doc.value("heights", Json()).is_array())
      return fail("expected {\"columns\": c, \"rows\": r, \"heights\": [...]}");
    const int c = doc.value("columns", 0), r = doc.value("rows", 0);
    const Json& list = doc["heights"];
    // The sizes are tested first, so a negative count never reaches the cast to size_t. A 3 x 2
    // grid needs exactly 6 heights.
    if (c < 2 || r < 2 || list.size() != static_cast<size_t>(c) * static_cast<size_t>(r))
      return fail("columns x rows does not match the number of heights");
    // Heights are fractions from 0 to 1 in all three formats; the collider's size.y turns them
    // into distances. An entry that is not a number counts as 0.
    for (const Json& v : list) s.assetHeights.push_back(v.is_number() ? std::clamp(v.get<float>(), 0.0f, 1.0f) : 0.0f);
    s.assetColumns = c;
    s.assetRows = r;
    return;
  }
  if (name.ends_with(".raw") || name.ends_with(".r16")) {
    const size_t samples = bytes.size() / 2;
    int c = h.columns(), r = h.rows();
    // Without a stated size the map is taken as square: 8450 bytes are 4225 samples, giving 65 x
    // 65. With 4226 samples the root still rounds to 65, and the product check below refuses the
    // file.
    if (c <= 0 || r <= 0) c = r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(samples))));
    if (c < 2 || r < 2 || static_cast<size_t>(c) * static_cast<size_t>(r) != samples)
      return fail("a raw height map must hold columns x rows 16-bit samples");
    s.assetHeights.resize(samples);
    // Samples are little-endian, low byte first: bytes 0 and 128 make 32768, or about 0.5. The
    // bytes are unsigned so that values from 128 up do not turn negative when combined.
    for (size_t i = 0; i < samples; ++i)
      s.assetHeights[i] = static_cast<float>(bytes[2 * i] | (static_cast<unsigned>(bytes[2 * i + 1]) << 8)) / 65535.0f;
    s.assetColumns = c;
    s.assetRows = r;
    return;
  }
  int w = 0, hgt = 0, n = 0;
  const int len = static_cast<int>(bytes.size());
  // 16-bit images are decoded at full depth, as 8 bits would leave only 256 height steps. The
  // final argument 1 asks stb for one channel, so `data` holds one value per pixel whatever
  // channel count `n` reports.
  if (stbi_is_16_bit_from_memory(bytes.data(), len)) {
    stbi_us* data = stbi_load_16_from_memory(bytes.data(), len, &w, &hgt, &n, 1);
    if (!data) return fail(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    s.assetHeights.resize(static_cast<size_t>(w) * static_cast<size_t>(hgt));
    for (size_t i = 0; i < s.assetHeights.size(); ++i) s.assetHeights[i] = static_cast<float>(data[i]) / 65535.0f;
    stbi_image_free(data);
  } else {
    stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &w, &hgt, &n, 1);
    if (!data) return fail(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    s.assetHeights.resize(static_cast<size_t>(w) * static_cast<size_t>(hgt));
    for (size_t i = 0; i < s.assetHeights.size(); ++i) s.assetHeights[i] = static_cast<float>(data[i]) / 255.0f;
    stbi_image_free(data);
  }
  if (w < 2 || hgt < 2) return fail("a height map needs at least 2 x 2 samples");
  s.assetColumns = w;
  s.assetRows = hgt;
}

// A terrain collider with no data of its own takes the terrain's on the same object, so a level
// states its ground once.
void AdoptTerrain(HeightFieldCollider& h) {
  // Once heights or a height map have been copied in, later rebuilds stop here, so the collider
  // keeps its copy even if the terrain's fields change afterwards.
  if (!dynamic_cast<TerrainCollider*>(&h) || !h.heights.empty() || !h.heightMap.empty()) return;
  Component* terrain = h.object().GetComponent("Terrain");
  if (!terrain) return;
  const TypeInfo& type = terrain->type();
  auto read = [&](const char* field, auto& into) {
    // Fields are looked up by name through reflection, so physics needs no terrain header. A field
    // the terrain lacks leaves the target as it was.
    if (const FieldInfo* f = type.FindField(field))
      FieldCodec<std::decay_t<decltype(into)>>::Set(into, f->get(*terrain), nullptr);
  };
  // Start from the collider's own values, so that a field missing on the terrain writes the same
  // value back below.
  int columns = h.columns(), rows = h.rows();
  Vec3 size = h.size();
  read("heightMap", h.heightMap);
  read("columns", columns);
  read("rows", rows);
  read("heights", h.heights);
  read("size", size);
  h.SetColumns(columns);
  h.SetRows(rows);
  h.SetSize(size);
}

// Volume comes from the final half extents: a 2 x 1 x 4 box at scale 1 has halves 1, 0.5 and 2, so
// 8 * 1 * 0.5 * 2 = 8.
btCollisionShape* MakeBox(const BoxCollider& b, const Vec3& scale, float& volume) {
  Vec3 half = AbsScale(b.size()) * scale * 0.5f;
  half = glm::max(half, Vec3(kMinExtent));
  auto* shape = new btBoxShape(ToBt(half));
  // Bullet keeps the margin inside the box; thin boards need a thinner one to keep their shape.
  const float minHalf = std::min(half.x, std::min(half.y, half.z));
  // A board 0.02 thick has a half extent of 0.01 and gets a margin of 0.005; a one-metre cube
  // reaches the 0.04 cap.
  shape->setMargin(std::min(0.04f, minHalf * 0.5f));
  volume = 8 * half.x * half.y * half.z;
  return shape;
}

// The component's height includes the round caps, while Bullet wants only the straight part
// between them. Height 2 with radius 0.5 leaves a cylinder of 1; height 0.8 would give -0.2, is
// held at 0, and becomes a sphere.
btCollisionShape* MakeCapsule(const CapsuleCollider& c, const Vec3& scale, float& volume) {
  const int axis = std::clamp(static_cast<int>(c.direction()), 0, 2);
  const float axial = scale[axis];
  // A capsule's cross-section must stay round, so uneven scale across the axis uses the larger
  // factor. For axis 1 (y) these are z and x.
  const float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  const float r = std::max(kMinExtent, std::fabs(c.radius()) * radial);
  const float cylinder = std::max(0.0f, std::fabs(c.height()) * axial - 2 * r);
  volume = math::kPi * r * r * cylinder + 4.0f / 3.0f * math::kPi * r * r * r;
  switch (axis) {
    case 0: return new btCapsuleShapeX(r, cylinder);
    case 2: return new btCapsuleShapeZ(r, cylinder);
    default: return new btCapsuleShape(r, cylinder);
  }
}

}  // namespace

// Convex and concave meshes count as different kinds, because they become different Bullet shapes.
// None makes BuildShape return false.
ShapeKind KindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  if (auto* m = dynamic_cast<const MeshCollider*>(&c))
    return m->convex() ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
  if (dynamic_cast<const HeightFieldCollider*>(&c)) return ShapeKind::HeightField;
  return ShapeKind::None;
}

// The few numbers that decide a simple shape; compared every step so that scripts can resize
// colliders without telling anyone. Meshes and height fields ask for MarkShapeChanged instead.
std::array<float, 4> ShapeKey(const ColliderState& s) {
  const Collider& c = *s.collider;
  // Switches on the kind stored at the last build, which the casts below rely on, so `kind` must
  // be set before this is called.
  switch (s.kind) {
    case ShapeKind::Box: {
      const Vec3& v = static_cast<const BoxCollider&>(c).size();
      return {v.x, v.y, v.z, 0};
    }
    case ShapeKind::Sphere: return {static_cast<const SphereCollider&>(c).radius(), 0, 0, 0};
    case ShapeKind::Capsule: {
      const auto& k = static_cast<const CapsuleCollider&>(c);
      return {k.radius(), k.height(), static_cast<float>(k.direction()), 0};
    }
    case ShapeKind::ConvexMesh:
    // The flag is read live while `kind` dates from the last build, so flipping convex changes the
    // key and shows that the shape is out of date.
    case ShapeKind::TriangleMesh: return {static_cast<const MeshCollider&>(c).convex() ? 1.0f : 0.0f, 0, 0, 0};
    case ShapeKind::HeightField: {
      const auto& h = static_cast<const HeightFieldCollider&>(c);
      return {h.size().x, h.size().y, h.size().z, static_cast<float>(h.columns() * 65536 + h.rows())};
    }
    case ShapeKind::None: break;
  }
  return {};
}

// Rebuilds the Bullet shape from the component. On false `s.shape` is empty, yet the scale, key
// and cleared dirty flag still record this attempt. Volume stays 0 for triangle meshes and height
// fields.
bool Impl::BuildShape(ColliderState& s, const Vec3& rawScale) {
  Collider& c = *s.collider;
  const Vec3 scale = glm::max(AbsScale(rawScale), Vec3(1e-6f));
  s.kind = KindOf(c);
  // The shape goes first because Bullet's mesh and height field shapes point into the triangle
  // mesh and height data released after it.
  s.shape.reset();
  s.triangleMesh.reset();
  s.heightData.clear();
  s.shapeOrigin = c.center();
  s.volume = 0;
  s.builtScale = rawScale;
  s.shapeDirty = false;
  s.lastShapeKey = ShapeKey(s);

  btCollisionShape* shape = nullptr;
  switch (s.kind) {
    case ShapeKind::None: return false;
    case ShapeKind::Box: shape = MakeBox(static_cast<BoxCollider&>(c), scale, s.volume); break;
    case ShapeKind::Sphere: {
      // A sphere cannot be stretched, so the largest scale factor wins: radius 0.5 at scale (1, 2,
      // 1) becomes 1.
      const float r = std::max(kMinExtent, std::fabs(static_cast<SphereCollider&>(c).radius()) *
                                               std::max(scale.x, std::max(scale.y, scale.z)));
      shape = new btSphereShape(r);
      s.volume = 4.0f / 3.0f * math::kPi * r * r * r;
      break;
    }
    case ShapeKind::Capsule: shape = MakeCapsule(static_cast<CapsuleCollider&>(c), scale, s.volume); break;
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
      auto& m = static_cast<MeshCollider&>(c);
      if (!m.mesh.empty() && !s.assetLoaded) LoadMeshAsset(s, m);
      // Vertices on the component win over the file. Triangles follow the same choice, so indices
      // are never paired with the other source's vertices.
      const bool fromAsset = m.vertices.empty() && !s.assetVertices.empty();
      const std::vector<Vec3>& verts = fromAsset ? s.assetVertices : m.vertices;
      const std::vector<int>& tris = fromAsset ? s.assetTriangles : m.triangles;
      if (verts.empty()) {
        Log::Write("MeshCollider " + Where(c) + ": no vertices, the collider is left out");
        return false;
      }
      if (s.kind == ShapeKind::ConvexMesh) {
        auto* hull = new btConvexHullShape();
        btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (const Vec3& v : verts) {
          const btVector3 p = ToBt(v * scale);
          // False puts off the bounds update, which recalcLocalAabb does once after all the points
          // are in.
          hull->addPoint(p, false);
          lo.setMin(p);
          hi.setMax(p);
        }
        // Bullet grows a hull by its margin on every side; keep that small so crates built from
        // points sit on their points.
        hull->setMargin(0.01f);
        hull->optimizeConvexHull();
        hull->recalcLocalAabb();
        const btVector3 ext = hi - lo;
        // This is the volume of the box around the points, an upper bound for the hull. A
        // tetrahedron with three unit edges along the axes counts as 1, while it encloses 1/6.
        s.volume = ext.x() * ext.y() * ext.z();
        shape = hull;
      } else {
        if (tris.size() < 3 || tris.size() % 3 != 0) {
          Log::Write("MeshCollider " + Where(c) + ": triangle list must hold a multiple of three indices");
          return false;
        }
        s.triangleMesh = std::make_unique<btTriangleMesh>(true, false);
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
          const int i0 = tris[i], i1 = tris[i + 1], i2 = tris[i + 2];
          const int n = static_cast<int>(verts.size());
          // One bad index rejects the whole collider, and the triangles added so far are dropped
          // with it.
          if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
            Log::Write("MeshCollider " + Where(c) + ": triangle index out of range, the collider is left out");
            s.triangleMesh.reset();
            return false;
          }
          s.triangleMesh->addTriangle(ToBt(verts[static_cast<size_t>(i0)] * scale),
                                      ToBt(verts[static_cast<size_t>(i1)] * scale),
                                      ToBt(verts[static_cast<size_t>(i2)] * scale), false);
        }
        // The shape keeps a pointer to the triangle mesh instead of copying it, which is why the
        // state owns both.
        shape = new btBvhTriangleMeshShape(s.triangleMesh.get(), true);
      }
      s.shapeOrigin = c.center();
      break;
    }
    case ShapeKind::HeightField: {
      auto& h = static_cast<HeightFieldCollider&>(c);
      // Must run before the sizes and heights are read below, as it may fill them in from the
      // terrain.
      AdoptTerrain(h);
      int columns = h.columns(), rows = h.rows();
      const std::vector<float>* heights = &h.heights;
      if (h.heights.empty() && !h.heightMap.empty()) {
        if (!s.assetLoaded) LoadHeightAsset(s, h);
        heights = &s.assetHeights;
        columns = s.assetColumns;
        rows = s.assetRows;
      }
      // Also catches a height map that failed to load, which arrives here as 0 x 0 with no
      // heights.
      if (columns < 2 || rows < 2 || heights->size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) {
        Log::Write("HeightFieldCollider " + Where(c) + ": needs columns x rows heights (" + std::to_string(columns) +
                   " x " + std::to_string(rows) + ", got " + std::to_string(heights->size()) +
                   "), the collider is left out");
        return false;
      }
      // The field gets a raw pointer into this copy, so the vector must not be resized or replaced
      // while the shape exists.
      s.heightData = *heights;
      auto [lo, hi] = std::minmax_element(s.heightData.begin(), s.heightData.end());
      // Flat ground has equal lowest and highest samples; the small gap keeps the height range
      // from being zero.
      const float minH = *lo, maxH = std::max(*hi, *lo + 1e-4f);
      auto* field = new GroundField(columns, rows, s.heightData.data(), minH, maxH, 1, false);
      const Vec3 extent = AbsScale(h.size()) * scale;
      // Samples sit on cell corners, so 101 columns over a size of 100 make 100 cells, each 1
      // wide.
      field->setLocalScaling(
          btVector3(extent.x / static_cast<float>(columns - 1), extent.y, extent.z / static_cast<float>(rows - 1)));
      field->buildAccelerator();
      field->BuildBounds();
      // Bullet centres the grid on its origin; ours starts at the object's origin.
      s.shapeOrigin = c.center() + Vec3(std::fabs(h.size().x) * 0.5f, (minH + maxH) * 0.5f * std::fabs(h.size().y),
                                        std::fabs(h.size().z) * 0.5f);
      shape = field;
      break;
    }
  }
  if (!shape) return false;
  // Contact and layer callbacks find the collider through this pointer, so the state must stay at
  // the same address while the shape is in use.
  shape->setUserPointer(&s);
  s.shape.reset(shape);
  return true;
}

// Maps `o`'s frame into the ancestor's. The same object gives identity, and a null ancestor gives
// the matrix to world space. Returns false if the ancestor is not above `o`; `out` then holds the
// product up to the root.
bool RelativeMatrix(const Object& o, const Object* ancestor, Mat4& out) {
  out = Mat4(1.0f);
  for (const Object* cur = &o; cur != ancestor; cur = cur->parent()) {
    if (!cur) return false;
    out = LocalMatrix(cur->transform()) * out;
  }
  return true;
}

ScaledPose PoseFromMatrix(const Mat4& m, const Vec3& localOrigin) {
  ScaledPose p;
  glm::mat3 basis(m);
  Vec3 scale(glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2]));
  for (int i = 0; i < 3; ++i) {
    // An axis scaled to nothing has no direction, so a unit axis stands in to avoid dividing by
    // zero; the scale keeps its tiny length.
    if (scale[i] > 1e-12f) basis[i] /= scale[i];
    else basis[i] = glm::vec3(i == 0, i == 1, i == 2);
  }
  // A mirrored object keeps a proper rotation; the mirror goes into the scale.
  if (glm::determinant(basis) < 0) {
    // Which axis was mirrored cannot be told from the matrix, so x always takes the sign. Scale
    // (1, -1, 1) comes out as (-1, 1, 1) with a half turn about z, which is the same transform.
    basis[0] = -basis[0];
    scale.x = -scale.x;
  }
  // Uses the full matrix, so the local offset is scaled and rotated along with the object.
  const Vec3 origin = Vec3(m * Vec4(localOrigin, 1.0f));
  p.pose.setOrigin(ToBt(origin));
  p.pose.setRotation(ToBt(glm::normalize(glm::quat_cast(basis))));
  p.scale = scale;
  return p;
}

// Snapshots the transforms from `o` at index 0 up to its root at the end, the order LevelsBelow
// counts on.
void FillChain(const Object& o, std::vector<ChainLink>& chain) {
  chain.clear();
  for (const Object* cur = &o; cur; cur = cur->parent()) {
    const Transform& t = cur->transform();
    t.Watch();
    chain.push_back({const_cast<Object*>(cur), t.version(), t.localPosition(), t.localRotation(), t.localScale()});
  }
}

// Re-reads the values of the links already stored. It does not walk the parents again, so a
// changed hierarchy needs FillChain.
void RefreshChainPoses(std::vector<ChainLink>& chain) {
  for (ChainLink& link : chain) {
    const Transform& t = link.object->transform();
    link.version = t.version();
    link.position = t.localPosition();
    link.rotation = t.localRotation();
    link.scale = t.localScale();
  }
}

// For a chain of wheel, truck, root, asking for the truck gives 1: only the wheel's link lies
// below it. An ancestor not in the chain, null included, gives the full length.
size_t LevelsBelow(const std::vector<ChainLink>& chain, const Object* ancestor) {
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i].object == ancestor) return i;
  return chain.size();
}

}  // namespace engine::physics_detail
