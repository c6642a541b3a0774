// varnok_truck_models ASSETS OUTDIR: builds the model of every truck from its data file
// (ASSETS/trucks/N.json) into OUTDIR/meshes/truckN/: one OBJ per material and model.json, which
// names the meshes with their materials and places the lamps' lights. The body, bed and wheels
// are sized and placed from the same numbers the physics reads, so the model cannot drift from
// the truck that drives. Also the cargo pieces (OUTDIR/meshes/cargo/) and the headlight button's
// pictures (OUTDIR/ui/). Then
// OUTDIR/meshes/.trucks_stamp so the build knows the set is complete.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "truck_models/cargo.h"
#include "truck_models/lamp_icons.h"
#include "truck_models/truck.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ASSETS OUTDIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const auto started = std::chrono::steady_clock::now();
  const fs::path assets = argv[1], out = argv[2];
  size_t total = 0;
  std::string summary;
  for (int n = 1; n <= trucks::kTrucks; ++n) {
    const fs::path file = assets / "trucks" / (std::to_string(n) + ".json");
    std::ifstream in(file);
    nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
    if (!in || data.is_discarded()) {
      std::fprintf(stderr, "varnok_truck_models: %s is missing or not JSON\n", file.c_str());
      return 1;
    }
    trucks::TruckData truck;
    std::string error;
    if (!trucks::ReadTruck(data, n, truck, error)) {
      std::fprintf(stderr, "varnok_truck_models: %s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    const std::string folder = "meshes/truck" + std::to_string(n);
    std::error_code ec;
    fs::create_directories(out / folder, ec);
    if (ec) {
      std::fprintf(stderr, "varnok_truck_models: cannot create %s: %s\n", (out / folder).c_str(), ec.message().c_str());
      return 1;
    }
    size_t triangles = 0;
    if (!trucks::WriteTruck(truck, out, folder, triangles, error)) {
      std::fprintf(stderr, "varnok_truck_models: truck %d: %s\n", n, error.c_str());
      return 1;
    }
    total += triangles;
    summary += " " + std::to_string(n) + ":" + std::to_string(triangles);
  }
  size_t cargoTriangles = 0;
  std::string cargoError;
  if (!trucks::WriteCargoModels(out, cargoTriangles, cargoError)) {
    std::fprintf(stderr, "varnok_truck_models: %s\n", cargoError.c_str());
    return 1;
  }
  summary += " cargo:" + std::to_string(cargoTriangles);
  std::string iconError;
  if (!trucks::WriteLampIcons(out / "ui", iconError)) {
    std::fprintf(stderr, "varnok_truck_models: %s\n", iconError.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  FILE* stamp = std::fopen((out / "meshes" / ".trucks_stamp").c_str(), "w");
  if (!stamp) return 1;
  std::fprintf(stamp, "triangles%s total:%zu, %.1f ms\n", summary.c_str(), total, ms);
  std::fclose(stamp);
  std::printf("truck models: triangles%s (total %zu), %.1f ms\n", summary.c_str(), total, ms);
  return 0;
}
