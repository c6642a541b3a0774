#pragma once
// Which terrain trees a camera draws, and how: the nearest ones inside the billboard distance as
// meshes (no more than the terrain allows), the rest up to the tree distance as billboards, and
// those in the cross-fade band as both, each with the fade the other lacks.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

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

// Fills `meshes` and `billboards` (cleared first), each sorted near to far. Trees outside the
// view (given as view-projection) are skipped. Without a tree mesh everything is a billboard.
void PickTrees(const Terrain& terrain, const Vec3& cameraPosition, const Mat4& viewProjection, bool haveMesh,
               std::vector<TreePick>& meshes, std::vector<TreePick>& billboards);

}  // namespace engine
