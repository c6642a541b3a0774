#pragma once
// The cargo pieces' looks: crates of planks on a frame, barrels with rims, logs with their end
// grain, open pipes, tied sacks. Written as OBJ into OUTDIR/meshes/cargo/, one file per material,
// each sized to the piece's collider so the look and the physics agree.
#include <filesystem>
#include <string>

namespace trucks {

bool WriteCargoModels(const std::filesystem::path& out, size_t& triangles, std::string& error);

}  // namespace trucks
