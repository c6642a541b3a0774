#pragma once
// Terrain: a height-map surface with trees. Trees near the camera are drawn as meshes (at most
// `treeMaximumFullLODCount` of them), further ones as camera-facing billboards, none beyond
// `treeDistance`; around the billboard distance the two cross-fade over `treeCrossFadeLength`.
//
// Layout matches the physics height field: the object's position is the (0, 0) corner and the
// lowest point, x across and z along, `size` = (x extent, full height, z extent).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Mesh;

struct TreeInstance {
  Vec3 position{0, 0, 0};  // fractions of the terrain's size, 0..1 on each axis
  float widthScale = 1;
  float heightScale = 1;
  Color color{1, 1, 1, 1};
  int kind = 0;  // index into Terrain::treeMeshes (0 when the terrain has one kind)
};

class Terrain : public Component {
 public:
  // A grey PNG (8 or 16 bit), a raw 16-bit little-endian square, or JSON
  // {"columns": c, "rows": r, "heights": [...]} under assets/. Empty: the `heights` field.
  std::string heightMap;
  int columns = 0;
  int rows = 0;
  std::vector<float> heights;  // 0..1, row-major
  Vec3 size{500, 40, 500};

  // Surface colouring: grass on the flat, rock on steep slopes, optional detail texture.
  Color grassColor{0.30f, 0.45f, 0.18f, 1};
  Color rockColor{0.45f, 0.42f, 0.38f, 1};
  std::string detailTexture;
  float detailTiling = 8;  // metres a repeat
  // Fine grain for the ground near the camera: a grey texture around mid-grey, repeated every
  // `grainTiling` metres (and again, crossed, at a larger scale so the repeat does not show) and
  // faded out by `grainDistance`. A detail texture stretched over the whole ground has texels of
  // half a metre; up close that reads as a smooth smear without it. Empty: no grain.
  std::string grainTexture;
  float grainTiling = 2.5f;
  float grainDistance = 45;

  // Trees, generated from the seed when the list below is empty.
  std::string treeMesh = "meshes/tree.obj";
  int treeCount = 0;  // at most kMaxTrees are planted
  int treeSeed = 1;
  float treeMinHeight = 0.0f;  // fractions of size.y where trees may grow
  float treeMaxHeight = 1.0f;
  float treeMaxSlope = 35;  // degrees
  float treeMinScale = 0.8f;
  float treeMaxScale = 1.3f;
  std::vector<Vec3> treePositions;  // optional explicit list, fractions like TreeInstance
  // Several kinds of tree: one mesh each, and per listed position its kind and tint. The meshes
  // take their colours from `treePalette` (a strip of texels their texture coordinates point
  // into). Empty lists: every tree is `treeMesh` in the renderer's own bark-and-leaves palette.
  std::vector<std::string> treeMeshes;
  std::vector<int> treeKinds;
  std::vector<Color> treeColors;
  std::string treePalette;
  // More trees than any terrain of the game shows by far; a larger treeCount is said once and capped.
  static constexpr int kMaxTrees = 100000;

  bool drawTreesAndFoliage = true;
  float treeDistance = 2000;
  float treeBillboardDistance = 50;
  int treeMaximumFullLODCount = 50;
  float treeCrossFadeLength = 5;
  bool castShadows = true;

  // Surface height in world units (absolute y) under a world position; the edge height outside.
  float SampleHeight(const Vec3& worldPosition) const;
  // Surface normal (world) under a world position.
  Vec3 SampleNormal(const Vec3& worldPosition) const;
  Vec3 GetPosition() const;
  Vec3 TreeWorldPosition(const TreeInstance& t) const;

  // The mesh of a tree kind: `treeMeshes[kind]`, or `treeMesh` without a list.
  const std::string& TreeMeshName(int kind) const;
  int treeKindCount() const { return treeMeshes.empty() ? 1 : static_cast<int>(treeMeshes.size()); }

  const std::vector<TreeInstance>& treeInstances() const { return trees_; }
  void SetTreeInstances(std::vector<TreeInstance> trees);
  // The trees whose base may lie within `radius` of `worldPoint` across the ground (x and z), as
  // indices into treeInstances() in ascending order: every tree that does is among them, a few
  // just outside may be too. A per-frame question about the trees around one spot then costs the
  // trees of a few cells of the ground, not the whole list.
  void TreesNear(const Vec3& worldPoint, float radius, std::vector<uint32_t>& out) const;
  // Reads the height map and places the trees again (after code changed the fields).
  void Rebuild();
  int gridColumns() const { return gridColumns_; }
  int gridRows() const { return gridRows_; }
  const std::vector<float>& grid() const { return grid_; }
  uint64_t version() const { return version_; }

  // The first live terrain of the current world; null when none.
  static Terrain* activeTerrain();

 protected:
  void Awake() override;

 private:
  float GridHeight(int x, int z) const;
  float LocalHeight01(float fx, float fz) const;  // fx, fz in 0..1
  void LoadHeights();
  void PlaceTrees();

  int gridColumns_ = 0;
  int gridRows_ = 0;
  std::vector<float> grid_;
  std::vector<TreeInstance> trees_;
  uint64_t version_ = 0;

  // The trees by cell of the ground, built on the first question after the trees or the size changed.
  struct TreeCells {
    uint64_t version = ~0ull;
    Vec3 size{0, 0, 0};
    int columns = 0, rows = 0;
    std::vector<uint32_t> first;  // per cell, where its run of indices starts in `trees`; one more at the end
    std::vector<uint32_t> trees;
  };
  mutable TreeCells treeCells_;
  void IndexTrees() const;
};

}  // namespace engine
