#pragma once
// The game's drivetrain: the package's drivetrain with the gearbox options taken from the
// preference store on every step, and the driving-direction buttons' `nextGear` of reverse or
// first taking effect at once.
#include "engine/vehicle/drivetrain.h"

class TruckDrivetrain : public engine::vehicle::Drivetrain {
 protected:
  void BeforeStep() override;
};
