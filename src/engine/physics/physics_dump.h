#pragma once
// A running world's physics saved at a moment, and read back into a plain Bullet world of the
// same bodies: what the level benchmarks step to see what Bullet alone costs for a level, and a
// way to look at a level's physics outside the game.
//
// The file is our own text format, one record a line, versioned by its first line and closed by a
// checksum of everything before the last line; floats are written so that they read back exactly.
// It holds every collision object of the world (shape trees with their local poses, mass and
// inertia, surface and damping values, pose, velocities, sleep state, filter group and mask, the
// body a follower rides on), the world's gravity, solver settings, fixed step and layer matrix,
// and its constraints.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace physics_dump {

// A level's world is a few megabytes; anything past this is not one of ours.
constexpr size_t kMaxDumpBytes = size_t{64} << 20;
constexpr int kFormatVersion = 1;

// The world as it stands after its last step. False and `error` when it holds something the
// format cannot express (a shape or constraint kind the engine never makes).
bool Save(const PhysicsWorld& world, std::string& out, std::string& error);
bool SaveFile(const PhysicsWorld& world, const std::string& path, std::string& error);

// A body's pose in Bullet (basis rows, then origin: its centre of mass and principal axes), as a
// saved world holds it.
using Pose = std::array<float, 12>;
// False when the body is not in the world.
bool BulletPose(const Rigidbody& body, Pose& out);
// The body's place among the objects a save of its world writes now; -1 when it is in none.
int SavedIndex(const PhysicsWorld& world, const Rigidbody& body);

struct PlainWorldOptions {
  // Leave out the objects that only report overlaps (trigger volumes).
  bool withoutTriggers = false;
};

// A plain btDiscreteDynamicsWorld built from a saved world: stock collision configuration,
// dispatcher, broad phase and solver, with the saved solver settings. What it adds to stock Bullet
// is only what the saved world needs to mean the same: surfaces meet with the average of both
// sides' friction and bounciness, compound children keep the layer matrix, and followers are put
// back on their body after every step.
class PlainWorld {
 public:
  using Options = PlainWorldOptions;
  // Null and `error` (naming the line and what is wrong) for a damaged or foreign file.
  static std::unique_ptr<PlainWorld> Parse(std::string_view bytes, std::string& error, const Options& options);
  static std::unique_ptr<PlainWorld> Parse(std::string_view bytes, std::string& error) {
    return Parse(bytes, error, Options{});
  }
  // Through the guarded file reader, at most kMaxDumpBytes.
  static std::unique_ptr<PlainWorld> Load(const std::string& path, std::string& error,
                                          const Options& options = Options{});
  ~PlainWorld();
  PlainWorld(const PlainWorld&) = delete;
  PlainWorld& operator=(const PlainWorld&) = delete;

  // One step of the saved fixed step, as the saved world steps, then the followers placed.
  void Step();
  float fixedStep() const;
  // The world written again in the same format.
  bool Save(std::string& out, std::string& error) const;

  // Takes a body out of the simulation's hands: it moves only where SetPose puts it, and pushes
  // what it meets as a moving kinematic body does.
  bool MakeKinematic(int index);
  bool SetPose(int index, const Pose& pose);

  int objectCount() const;  // the objects of the file, those left out included
  int awakeBodies() const;  // dynamic bodies not asleep
  btDiscreteDynamicsWorld& bullet();
  // The object saved at `index` (the order of the file), null when out of range or left out.
  btCollisionObject* object(int index) const;

 private:
  PlainWorld();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace physics_dump
}  // namespace engine
