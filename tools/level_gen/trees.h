#pragma once
// The tree kinds every level draws from, as small low-poly meshes (meshes/tree_KIND.obj). Their
// texture coordinates point into a level's tree palette, so one mesh serves every setting.
#include <filesystem>
#include <string>

#include "level_gen/setting.h"

namespace levelgen {

// The main stem of a kind as its mesh draws it: from the ground at the tree's foot up to `top`
// (metres, before the tree's own turn), `base` and `tip` its radius there. A kind too small to
// stop a truck has none (radius 0).
struct TreeStem {
  double topX = 0, topY = 0, topZ = 0;
  double base = 0, tip = 0;
};
TreeStem StemOf(TreeKind kind);

// The mesh file of each tree kind, in TreeKind order.
const char* TreeMeshFile(TreeKind kind);
bool WriteTreeMeshes(const std::filesystem::path& meshesDir);

}  // namespace levelgen
