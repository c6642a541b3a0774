#pragma once
// The tree kinds every level draws from, as small low-poly meshes (meshes/tree_KIND.obj). Their
// texture coordinates point into a level's tree palette, so one mesh serves every setting.
#include <filesystem>
#include <string>

#include "level_gen/setting.h"

namespace levelgen {

// The mesh file of each tree kind, in TreeKind order.
const char* TreeMeshFile(TreeKind kind);
bool WriteTreeMeshes(const std::filesystem::path& meshesDir);

}  // namespace levelgen
