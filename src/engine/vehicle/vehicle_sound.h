#pragma once
// The truck's sounds: the engine under and off throttle (pitch follows engine speed), the engine
// starting, transmission whine, brakes, wind, tyre skid, gear shifts, anti-lock chatter, scrapes
// and crashes. Each sound has an editor-set clip and volume; a missing clip is silent.
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"

namespace engine::vehicle {

class VehicleController;

class VehicleSound : public engine::Behaviour {
 public:
  // ---- editor-set clips ----
  AudioClipPtr engineThrottleClip, engineNoThrottleClip, engineStartClip, transmissionClip, brakeNoiseClip;
  AudioClipPtr crashHighClip, crashLowClip, scrapeClip, absTriggerClip, shiftTriggerClip, windClip, skidClip;

  // ---- editor-set volumes ----
  float engineThrottleVolume = 0.8f;
  float engineNoThrottleVolume = 0.5f;
  float engineStartVolume = 0.8f;
  float transmissionVolume = 0.25f;
  float transmissionReverseVolume = 0.35f;
  float brakeNoiseVolume = 0.3f;
  float crashHighVolume = 1.0f;
  float crashLowVolume = 0.7f;
  float scrapeVolume = 0.6f;
  float absTriggerVolume = 0.4f;
  float shiftTriggerVolume = 0.5f;
  float windVolume = 0.4f;
  float skidVolume = 0.5f;

  float minEnginePitch = 0.55f;  // at zero engine speed
  float maxEnginePitch = 1.9f;   // at maximum engine speed
  float windFullSpeedKmh = 110;

  // A new contact harder than this (0..1, see CrashStrength) is a high-speed crash.
  float highCrashStrength = 0.9f;
  float lowCrashStrength = 0.25f;

  // How hard a contact was: clamp01(relative speed × 0.1) × clamp01(|cos(relative velocity,
  // normal)| + 0.3). Head-on at 10 m/s or more gives 1; a glancing touch gives little.
  static float CrashStrength(const Vec3& relativeVelocity, const Vec3& normal);

  void OnCreate() override;
  void OnStart() override;
  void OnTick() override;
  void OnCollisionEnter(const Collision& collision) override;

  // The sources, for whoever wants to know what plays (tests, debugging).
  AudioSource* engineThrottleSource() const { return engineOn_; }
  AudioSource* engineNoThrottleSource() const { return engineOff_; }
  AudioSource* crashHighSource() const { return crashHigh_; }
  AudioSource* effectsSource() const { return effects_; }
  int highCrashes() const { return highCrashes_; }
  int lowCrashes() const { return lowCrashes_; }

 protected:
  // A high-speed crash sound has just started, at this strength. Derived sounds add to it.
  virtual void OnHighSpeedCrash(float strength) {}

 private:
  AudioSource* MakeLoop(Object& holder, const AudioClipPtr& clip);
  bool SourcesThere() const;
  Ref<VehicleController> controller_;
  Ref<Object> holder_;
  Ref<AudioSource> engineOn_, engineOff_, transmission_, brakes_;
  Ref<AudioSource> wind_, skid_, scrape_, crashHigh_, effects_;
  int lastGear_ = -1;
  bool engineWasRunning_ = true;
  bool absOn_ = false;
  float scrapeTimer_ = 0;
  int highCrashes_ = 0, lowCrashes_ = 0;
};

}  // namespace engine::vehicle
