#pragma once
// The ghost: in a level the player has finished before, a see-through copy of the truck drives the
// best run's path beside the player, in step with the level clock, in the look of the truck that run
// was driven in. It is drawn only: no body, no collider, no shadow, so it can never touch the
// player's truck or cargo. "Ghost" in the store switches it (on unless set to 0).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

// The truck's path over one attempt: its body's pose each frame, against the level clock.
struct GhostTrack {
  struct Sample {
    float time = 0;  // GameSystem::playTime
    engine::Vec3 position{0, 0, 0};
    engine::Quat rotation{1, 0, 0, 0};
    bool operator==(const Sample&) const = default;
  };
  std::vector<Sample> samples;
  bool operator==(const GhostTrack&) const = default;

  // Positions to the millimetre, rotations to 1/32767 of a unit; packed with zlib.
  std::string Encode() const;
  static bool Decode(const std::string& bytes, GhostTrack& out);
  bool Write(const std::string& path) const;
  // `error` says why a file that is there was not taken; it stays empty when there is no file.
  static bool Read(const std::string& path, GhostTrack& out, std::string* error = nullptr);
  // A track of an hour at the sampling rate is well under a megabyte.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
  // The pose at a level time: between the samples around it, held at the ends.
  Sample At(float time) const;
  // The file beside a replay that holds its path.
  static std::string PathFor(const std::string& replayPath);
};

class GhostCar : public engine::Behaviour {
 public:
  static constexpr const char* kKey = "Ghost";
  static constexpr const char* kName = "GhostTruck";
  float alpha = 0.35f;
  GhostTrack track;
  std::string level;  // whose best run it drives
  int truck = 0;      // the truck number that run was driven in

  void OnLateTick() override;
  // Builds the see-through copy of `truck`'s look under this object.
  void CopyLook(const engine::Object& truck);
  static bool enabled();
};

// Records the path of the run being recorded, and puts the ghost in a level whose best run left one.
namespace ghosts {
// Called once a frame (the records system does); public for tests.
void Frame();
// Adds the pose of the current world's truck to `track` when the level clock has moved on (a clock
// gone back is a restart: the track starts again). False when there is no truck.
bool Sample(GhostTrack& track);
// The next start of `level` gets this track as its ghost, worn in `truck`'s look, in place of the
// player's own best run; it stays for restarts of that level until another level is played.
void Race(const std::string& level, int truck, GhostTrack track);
// The level a raced ghost waits for (empty: none).
const std::string& racedLevel();
// The path of the attempt being recorded.
const GhostTrack& currentTrack();
void TakeTrack(GhostTrack& out);
void ResetStatics();
}  // namespace ghosts
