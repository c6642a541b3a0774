#pragma once
// On a cargo piece: where the game is drawn, the plain shape the piece is made of gives way to
// its detailed model (boards and battens, rims, end grain, an open bore, a tied neck), and each
// piece of a load gets its own shade and a touch of size, so a load reads as pieces rather than
// one block. Only drawn parts are added; the piece's body and collider are left exactly as they
// are, and headless worlds (the route driver, replays) get nothing at all.
#include <string>

#include "engine/core/behaviour.h"

class CargoLook : public engine::Behaviour {
 public:
  static constexpr float kShade = 0.12f;  // brightness varies within this share either way
  static constexpr float kSize = 0.03f;   // and the drawn size within this share

  // Editor-set: "crate", "barrel", "log", "pipe" or "sack".
  std::string kind;

  void OnStart() override;
};
