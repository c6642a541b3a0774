#pragma once
// What the truck throws up and how hard it lands, for the eye only: dust (or mud when a tyre
// spins) behind rolling wheels, spray where they run through water, and a short shake of the
// drawn picture on a hard landing or knock. Both only read the truck; nothing physics, the
// route driver or a replay reads is touched, and neither runs in headless worlds or under the
// lowest quality preset.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class Mesh;
class Object;
namespace vehicle {
class VehicleController;
}
}  // namespace engine

class WheelSpray : public engine::Behaviour {
 public:
  enum Kind { Dust = 0, Mud = 1, Splash = 2, kKinds = 3 };
  static constexpr int kMaxPerKind = 240;

  // Particles alive now, of one kind or all.
  int alive(Kind kind) const;
  int alive() const;

  void OnStart() override;
  void OnLateTick() override;
  void OnDestroy() override;

 private:
  struct Particle {
    engine::Vec3 p, v;
    float age = 0, life = 1, size = 0.3f;
  };
  struct WaterBox {
    engine::Vec3 centre;
    engine::Quat rotation;
    engine::Vec3 half;
  };
  void Emit(Kind kind, const engine::Vec3& at, const engine::Vec3& wheelVelocity, float count);
  bool InWater(const engine::Vec3& at) const;
  void Rebuild(Kind kind, const engine::Vec3& right, const engine::Vec3& up);

  engine::Ref<engine::vehicle::VehicleController> truck_;
  std::vector<Particle> particles_[kKinds];
  float owed_[kKinds * 8] = {};  // fractional emissions carried per wheel and kind
  std::shared_ptr<engine::Mesh> meshes_[kKinds];
  uint64_t holders_[kKinds] = {};  // by id: the scene may be torn down before this
  std::vector<WaterBox> water_;
  uint32_t seed_ = 12345;
};

// On the truck: hard landings and knocks shake the main camera's drawn view for a moment.
class ImpactShake : public engine::Behaviour {
 public:
  // How much shake is left, 0 to 1; it falls away over about a second.
  float trauma() const { return trauma_; }
  // Adds shake for a change of speed of `metresPerSecond` (small knocks add nothing).
  void Knock(float metresPerSecond);

  void OnStart() override;
  void OnLateTick() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnDisable() override;

 private:
  void Apply(const engine::Vec3& offset);
  static constexpr float kSettle = 1.5f;  // the truck dropping onto its spawn is no landing
  float trauma_ = 0, phase_ = 0, lastVy_ = 0, settle_ = kSettle;
  bool on_ = false, haveVy_ = false, shaken_ = false;
};

// On the truck: the body gathers road dirt with the distance driven, up to a well-used look by
// the end of a long level. Drawn only: a shader parameter on the truck's own materials.
class TruckDirt : public engine::Behaviour {
 public:
  static constexpr float kFullAfterMetres = 2500;
  static constexpr float kMost = 0.75f;
  float dirt() const { return dirt_; }

  void OnStart() override;
  void OnTick() override;

 private:
  void Apply();
  float metres_ = 0, dirt_ = 0, applied_ = 0;
  bool on_ = false;
};
