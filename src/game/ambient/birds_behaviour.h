#pragma once
// Birds over the level: BirdsBehaviour releases a copy of its flock every few seconds, and
// BirdsFlight is the flock's own way across the sky until it is out of sight.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

class BirdsBehaviour : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> birdsPrefab;  // the flock to copy, usually kept inactive in the scene
  float birdTimer = 0;                    // game time at which the next flock starts

  void OnStart() override;
  void OnTick() override;

 private:
  bool warned_ = false;
};

class BirdsFlight : public engine::Behaviour {
 public:
  float speed = 9;                          // metres per second along the flock's forward direction
  float climb = 0.8f;                       // metres per second upwards
  float bobHeight = 0.4f;                   // height of the gentle rise and fall of the wing beats' rhythm
  float bobFrequency = 0.5f;                // rise-and-fall cycles per second
  float lifetime = 25;                      // seconds before the flock is gone for good
  std::vector<engine::AudioClipPtr> calls;  // one of them is heard when the flock sets off

  void OnStart() override;
  void OnTick() override;

  float age() const { return age_; }

 private:
  float age_ = 0;
  float lastBob_ = 0;
};
