#pragma once
// Dresses a truck in its generated model: the box shapes the vehicle builds from the data file
// stay as the collision shapes, and what the player sees is the model made from the same file
// (body, lamps with their lights, tyres and rims on every wheel).
#include <string>

#include "engine/core/behaviour.h"

class TruckModel : public engine::Behaviour {
 public:
  // The model's description under the assets ("meshes/truck1/model.json"), written by the build.
  std::string model;

  // Put after the vehicle controller on the truck, so the wheels exist when this is created.
  void OnCreate() override;

  // Whether the generated model was found and put on; false leaves the plain shapes showing.
  bool dressed() const { return dressed_; }

 private:
  bool dressed_ = false;
};
