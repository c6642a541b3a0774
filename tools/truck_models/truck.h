#pragma once
// One truck's model: what is read of its data file and how it is built.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "truck_models/geometry.h"

namespace trucks {

constexpr int kTrucks = 7;

struct Box {
  V center, size;
  float minX() const { return center.x - size.x / 2; }
  float maxX() const { return center.x + size.x / 2; }
  float minY() const { return center.y - size.y / 2; }
  float maxY() const { return center.y + size.y / 2; }
  float minZ() const { return center.z - size.z / 2; }
  float maxZ() const { return center.z + size.z / 2; }
};

struct WheelPlace {
  V position;
};

struct TruckData {
  int number = 1;
  V paint{0.75f, 0.2f, 0.15f};
  Box chassis, cab, bonnet;
  V bedFloor;
  float bedWidth = 0, bedLength = 0, wallHeight = 0, wallThickness = 0, floorThickness = 0;
  std::vector<WheelPlace> wheels;
  float wheelRadius = 0.4f, suspensionLength = 0.3f, springFrequency = 1.8f;
};

// False with `error` when the file lacks what the model is built from.
bool ReadTruck(const nlohmann::json& j, int number, TruckData& out, std::string& error);
// Writes the meshes and model.json under out/folder; `triangles` is the model's total with one wheel
// counted as often as the truck has wheels.
bool WriteTruck(const TruckData& t, const std::filesystem::path& out, const std::string& folder, size_t& triangles,
                std::string& error);

}  // namespace trucks
