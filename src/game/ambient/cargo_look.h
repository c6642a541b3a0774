#pragma once
// On a cargo piece's "Look": each piece of a load gets its own shade and a touch of size, so a
// load reads as pieces rather than one block. Only the drawn parts below it change; the piece's
// body and collider are left exactly as they are, and nothing is drawn from the game's random
// source.
#include "engine/core/behaviour.h"

class CargoLook : public engine::Behaviour {
 public:
  static constexpr float kShade = 0.12f;  // brightness varies within this share either way
  static constexpr float kSize = 0.03f;   // and the drawn size within this share

  void OnStart() override;
};
