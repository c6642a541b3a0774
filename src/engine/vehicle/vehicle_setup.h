#pragma once
// A truck as data: the shape of its body and load bed, where its wheels sit, and the numbers of
// its engine, gearbox, tyres, brakes and steering. Read from a JSON file under the assets folder
// (assets/trucks/N.json) and built onto a truck object by the vehicle controller.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine::vehicle {

struct VehicleSetup {
  struct Box {
    std::string name;
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
  };
  struct Bed {
    Vec3 floor{0, 1, -1};  // centre of the floor's top face, truck frame
    float width = 2.0f;
    float length = 3.0f;
    float wallHeight = 0.5f;
    float wallThickness = 0.08f;
    float floorThickness = 0.1f;
    float triggerHeight = 1.2f;  // height above the floor that still counts as on board
  };
  struct WheelPlace {
    std::string name;
    Vec3 position{0, 0, 0};  // top of the suspension travel, truck frame
    bool steerable = false;
    bool driven = true;
    bool handbrake = false;
    float brakeShare = 1.0f;
  };

  std::string name;
  Vec3 paint{0.75f, 0.2f, 0.15f};  // body colour, red, green, blue in 0..1
  float mass = 3000;
  Vec3 centerOfMass{0, 0.6f, 0};
  float topSpeedKmh = 100;
  float reverseTopSpeedKmh = 18;
  float airDrag = 2.2f;
  // Left alone, a plain two-axle truck: steering at the front, drive and handbrake at the back.
  std::vector<Box> body{{"Chassis", {0, 0.8f, 0}, {1.7f, 0.3f, 5.0f}}};
  Bed bed;
  std::vector<WheelPlace> wheels{{"FrontLeft", {-0.85f, 0.75f, 1.6f}, true, false, false, 1.0f},
                                 {"FrontRight", {0.85f, 0.75f, 1.6f}, true, false, false, 1.0f},
                                 {"RearLeft", {-0.85f, 0.75f, -1.4f}, false, true, true, 1.0f},
                                 {"RearRight", {0.85f, 0.75f, -1.4f}, false, true, true, 1.0f}};

  float wheelRadius = 0.5f;
  float suspensionLength = 0.35f;
  float springFrequency = 1.7f;
  float dampingRatio = 0.5f;
  float grip = 1.0f;
  float lateralStiffness = 0.6f;
  float rollInfluence = 0.35f;

  float idleRpm = 800;
  float maxRpm = 2600;
  std::vector<std::pair<float, float>> torque{{600, 500}, {1400, 800}, {2000, 780}, {2600, 600}};
  float revUpRate = 2500;
  float revDownRate = 1800;

  std::vector<float> gearRatios{-4.6f, 0.0f, 5.2f, 3.3f, 2.2f, 1.55f, 1.12f, 0.85f};
  float finalDrive = 4.1f;
  float shiftTime = 0.45f;
  float efficiency = 0.88f;

  float brakeForce = 9000;
  float handbrakeForce = 14000;
  float steerAngle = 35;
  float highSpeedSteerAngle = 12;
  float steerFadeSpeedKmh = 80;

  // Reads a setup document; false with `error` naming the place when it is malformed. Keys left
  // out keep the defaults above.
  static bool FromJson(const Json& doc, VehicleSetup& out, std::string& error);
  // Reads assets/`path`; false with `error` when it is missing or malformed.
  static bool Load(std::string_view path, VehicleSetup& out, std::string& error);

  // Peak power in kilowatts, from the torque curve (for comparing trucks).
  float PeakPowerKw() const;
};

}  // namespace engine::vehicle
