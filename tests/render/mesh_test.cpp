/*
 * Checks the geometry of the built-in shapes, the OBJ reader and the transformed bounds. Most of
 * it rests on one winding convention, tested by TrianglesFacingTheWrongWay: the cross product of a
 * triangle's edges must point against its stored normals. The same helper is applied to generated
 * shapes, parsed text and shipped files, so they are all held to one rule. Shapes are also
 * compared with expected sizes, and lookups by name are checked for how they report a missing
 * file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"

namespace {

using engine::Mesh;
using engine::Vec3;

struct ShapeCase {
  const char* name;
  Mesh mesh;
  Vec3 size;  // expected bounds size
};

std::vector<ShapeCase> BuiltInShapes() {
  namespace m = engine::meshes;
  // The short capsule is given 0.6 with a first argument of 0.5 and still has to measure 1 on each
  // axis, as a sphere would.
  return {{"box", m::Box(), {1, 1, 1}},
          {"stretched box", m::Box({2, 0.5f, 4}), {2, 0.5f, 4}},
          {"plane", m::Plane(), {10, 0, 10}},
          {"quad", m::Quad(), {1, 1, 0}},
          {"sphere", m::Sphere(), {1, 1, 1}},
          {"cylinder", m::Cylinder(), {1, 2, 1}},
          {"capsule", m::Capsule(), {1, 2, 1}},
          {"short capsule", m::Capsule(0.5f, 0.6f), {1, 1, 1}},
          {"smooth cylinder", *m::Get("cylinder_smooth"), {1, 2, 1}}};
}

// Every triangle must wind the engine's way: cross(b - a, c - a) against the stored normals.
int TrianglesFacingTheWrongWay(const Mesh& mesh) {
  int wrong = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    const Vec3 face = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    // The sum is not normalised because just the sign of the dot product matters.
    const Vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    if (glm::length(face) < 1e-9f) continue;  // pole slivers have no direction
    // Zero counts as wrong too, so normals that cancel out or lie in the triangle's plane do not
    // pass.
    if (glm::dot(face, normal) >= 0) ++wrong;
  }
  return wrong;
}

TEST(Meshes, BuiltInShapesWindTheirFacesOutwardAndHaveTheirUnitSizes) {
  for (const auto& s : BuiltInShapes()) {
    SCOPED_TRACE(s.name);
    const Mesh& m = s.mesh;
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    ASSERT_EQ(m.uv.size(), m.vertices.size());
    // Indices are checked with ASSERT before the winding test, which uses them to read the vertex
    // and normal arrays without a bounds check.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    EXPECT_EQ(TrianglesFacingTheWrongWay(m), 0);
    const Vec3 size = m.bounds().max - m.bounds().min;
    EXPECT_NEAR(size.x, s.size.x, 1e-4f);
    EXPECT_NEAR(size.y, s.size.y, 1e-4f);
    EXPECT_NEAR(size.z, s.size.z, 1e-4f);
  }
}

TEST(Meshes, NormalsOfClosedShapesPointAwayFromTheirCentre) {
  namespace m = engine::meshes;
  // These shapes are centred on the origin, so a vertex position is also the direction outwards.
  // The plane and quad are left out: they pass through the origin and their dot products would be
  // 0.
  for (const Mesh& mesh : {m::Box(), m::Sphere(), m::Cylinder(), m::Capsule()}) {
    SCOPED_TRACE(mesh.name);
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
      EXPECT_GT(glm::dot(mesh.normals[i], mesh.vertices[i]), 0.0f) << "vertex " << i;
  }
}

TEST(Meshes, ObjFilesAreMirroredIntoTheEngineAxesAndKeepFacingOutward) {
  // A right-handed file: one counter-clockwise triangle facing +z, at x = 1..2.
  Mesh m;
  std::string error;
  ASSERT_TRUE(engine::meshes::ParseObj("v 1 0 0\nv 2 0 0\nv 1 1 0\nf 1 2 3\n", m, error)) << error;
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_FLOAT_EQ(m.vertices[1].x, -2.0f);   // x mirrored
  EXPECT_NEAR(m.normals[0].z, 1.0f, 1e-5f);  // still faces +z
  // Mirroring x turns the corners into (-1,0,0), (-2,0,0), (-1,1,0). In file order their cross
  // product is (0,0,-1), against the +z normal, which is the engine's winding, so the corner order
  // needs no swap.
  EXPECT_EQ(TrianglesFacingTheWrongWay(m), 0);

  // Given normals are mirrored too; quads are fanned; negative indices count from the end.
  ASSERT_TRUE(
      engine::meshes::ParseObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 1 0 0\nvt 0.5 0.25\n"
                               "f -4/1/1 -3/1/1 -2/1/1 -1/1/1\n",
                               m, error))
      << error;
  // The four corners fan into two triangles. The mesh still held the first triangle, so 2 rather
  // than 3 also shows that parsing replaces the old content.
  EXPECT_EQ(m.triangleCount(), 2u);
  EXPECT_FLOAT_EQ(m.normals[0].x, -1.0f);
  EXPECT_FLOAT_EQ(m.uv[0].y, 0.25f);
}

TEST(Meshes, MalformedObjTextIsRejectedWithTheLine) {
  // The cases are a vertex index past the end, a coordinate that is not a number, a face with two
  // corners, text without faces, and a texture coordinate index with no coordinates to refer to.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2 9\n", "line 3"},
      {"v 0 zero 0\n", "line 1"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "line 4"},
      {"v 0 0 0\n# nothing else\n", "no faces"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/7 2 3\n", "line 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Mesh m;
    std::string error;
    EXPECT_FALSE(engine::meshes::ParseObj(c.text, m, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Meshes, ShippedMeshFilesLoadAndAMissingOneIsReportedOnce) {
  if (const char* assets = std::getenv("VARNOK_ASSETS")) engine::Assets::SetRoot(assets);
  for (const char* name : {"meshes/tree.obj", "meshes/truck_body.obj"}) {
    auto mesh = engine::meshes::Get(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(TrianglesFacingTheWrongWay(*mesh), 0) << name;
  }
  // The tree mesh is what billboards stand in for: 7 m tall, 3.2 m across.
  auto tree = engine::meshes::Get("meshes/tree.obj");
  EXPECT_NEAR(tree->bounds().max.y, 7.0f, 1e-3f);
  EXPECT_NEAR(tree->bounds().max.x - tree->bounds().min.x, 3.2f, 0.05f);

  // Earlier messages are dropped so that the count below covers just these two lookups. Both
  // return null, but the second must not log again.
  engine::Log::ClearCaptured();
  EXPECT_EQ(engine::meshes::Get("meshes/no_such_mesh.obj"), nullptr);
  EXPECT_EQ(engine::meshes::Get("meshes/no_such_mesh.obj"), nullptr);
  int lines = 0;
  for (const auto& l : engine::Log::Captured()) lines += l.find("no_such_mesh") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(Meshes, TurnedBoundsStillHoldEveryCorner) {
  const Mesh box = engine::meshes::Box({2, 1, 4});
  const engine::Mat4 m = glm::rotate(glm::translate(engine::Mat4(1), Vec3(5, 0, 0)), 0.7f, Vec3(0, 1, 0));
  // Transforming just the min and max corners would not be enough. After a turn of 0.7 rad those
  // two reach about 0.89 either side in z, while the corner at (-1, 2) in x and z reaches 2 cos
  // 0.7 + sin 0.7, about 2.17.
  const engine::Bounds b = box.bounds().Transformed(m);
  for (const Vec3& v : box.vertices) {
    const Vec3 p = Vec3(m * engine::Vec4(v, 1));
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(p[k], b.min[k] - 1e-4f);
      EXPECT_LE(p[k], b.max[k] + 1e-4f);
    }
  }
}

}  // namespace
