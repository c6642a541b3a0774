#pragma once
// Which terrain trees a camera draws, and how: the nearest ones inside the billboard distance as
// meshes (no more than the terrain allows), the rest up to the tree distance as billboards, and
// those in the cross-fade band as both, each with the fade the other lacks.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Mesh;
class Terrain;

// The tree mesh's proportions at scale 1 (meshes/tree.obj): billboards stand in at this size.
constexpr float kTreeHeight = 7.0f;
constexpr float kTreeWidth = 3.2f;

struct TreePick {
  float distance = 0;
  uint32_t index = 0;  // into Terrain::treeInstances()
  // Meshes are dithered away by `fade`, billboards drawn only over that share: at 0 a tree is
  // all mesh, at 1 all billboard.
  float fade = 0;
};

// The flat outline a far tree of this mesh is drawn as, in the mesh's own metres: for each band of
// height, the widest its leaves reach (or, where it has none, its trunk), mirrored about the
// upright axis. Per vertex: x, y in metres and z the palette coordinate of its colour; uv.x runs
// -1 to 1 across the band (for round shading) and uv.y is 1 on leaves. The bark is the colour of
// the mesh's lowest vertex.
std::unique_ptr<Mesh> TreeOutline(const Mesh& tree);

// Fills `meshes` and `billboards` (cleared first), each sorted near to far. Trees outside the
// view (given as view-projection) are skipped. Without a tree mesh everything is a billboard.
void PickTrees(const Terrain& terrain, const Vec3& cameraPosition, const Mat4& viewProjection, bool haveMesh,
               std::vector<TreePick>& meshes, std::vector<TreePick>& billboards);

}  // namespace engine
