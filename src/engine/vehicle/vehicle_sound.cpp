/*
 * Plays a truck's sounds by steering nine audio sources held by a child object named "Sounds".
 * OnCreate builds or adopts them: seven loops that keep running and are made audible only by their
 * volume, one source for hard crashes and one for short effects. OnTick reads the controller and
 * drivetrain each frame, sets loop volumes and pitches, and fires an effect when a remembered
 * state changes. OnCollisionEnter sorts new contacts into hard crash, light crash or scrape; a
 * scrape only sets a timer, which OnTick turns into volume.
 */
#include "engine/vehicle/vehicle_sound.h"

#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel.h"

namespace engine::vehicle {

// Registers the clips, volumes and thresholds by name. The sources, timer, crash counts and
// remembered states are run-time state and stay out.
VARNOK_COMPONENT(VehicleSound, engine::Behaviour) {
  t.Field("engineThrottleClip", &VehicleSound::engineThrottleClip);
  t.Field("engineNoThrottleClip", &VehicleSound::engineNoThrottleClip);
  t.Field("engineStartClip", &VehicleSound::engineStartClip);
  t.Field("transmissionClip", &VehicleSound::transmissionClip);
  t.Field("brakeNoiseClip", &VehicleSound::brakeNoiseClip);
  t.Field("crashHighClip", &VehicleSound::crashHighClip);
  t.Field("crashLowClip", &VehicleSound::crashLowClip);
  t.Field("scrapeClip", &VehicleSound::scrapeClip);
  t.Field("absTriggerClip", &VehicleSound::absTriggerClip);
  t.Field("shiftTriggerClip", &VehicleSound::shiftTriggerClip);
  t.Field("windClip", &VehicleSound::windClip);
  t.Field("skidClip", &VehicleSound::skidClip);
  t.Field("engineThrottleVolume", &VehicleSound::engineThrottleVolume);
  t.Field("engineNoThrottleVolume", &VehicleSound::engineNoThrottleVolume);
  t.Field("engineStartVolume", &VehicleSound::engineStartVolume);
  t.Field("transmissionVolume", &VehicleSound::transmissionVolume);
  t.Field("transmissionReverseVolume", &VehicleSound::transmissionReverseVolume);
  t.Field("brakeNoiseVolume", &VehicleSound::brakeNoiseVolume);
  t.Field("crashHighVolume", &VehicleSound::crashHighVolume);
  t.Field("crashLowVolume", &VehicleSound::crashLowVolume);
  t.Field("scrapeVolume", &VehicleSound::scrapeVolume);
  t.Field("absTriggerVolume", &VehicleSound::absTriggerVolume);
  t.Field("shiftTriggerVolume", &VehicleSound::shiftTriggerVolume);
  t.Field("windVolume", &VehicleSound::windVolume);
  t.Field("skidVolume", &VehicleSound::skidVolume);
  t.Field("minEnginePitch", &VehicleSound::minEnginePitch);
  t.Field("maxEnginePitch", &VehicleSound::maxEnginePitch);
  t.Field("windFullSpeedKmh", &VehicleSound::windFullSpeedKmh);
  t.Field("highCrashStrength", &VehicleSound::highCrashStrength);
  t.Field("lowCrashStrength", &VehicleSound::lowCrashStrength);
}

float VehicleSound::CrashStrength(const Vec3& relativeVelocity, const Vec3& normal) {
  // For example, 6 m/s at 60 degrees to the normal gives 0.6 × (0.5 + 0.3) = 0.48, a light crash
  // with the default thresholds. A pure sideways slide at 8 m/s gives 0.8 × 0.3 = 0.24, just under
  // the light-crash threshold.
  const float speed = glm::length(relativeVelocity);
  const float n = glm::length(normal);
  // Near-zero vectors have no usable direction, so the cosine becomes 0 instead of the result of a
  // division by zero.
  const float cosine = speed > 1e-6f && n > 1e-6f ? glm::dot(relativeVelocity, normal) / (speed * n) : 0.0f;
  return math::Clamp01(speed * 0.1f) * math::Clamp01(std::fabs(cosine) + 0.3f);
}

// Makes a loop that starts at once but silent, so OnTick only has to move its volume. Without a
// clip the source is still created, because SourcesThere expects all nine.
AudioSource* VehicleSound::MakeLoop(Object& holder, const AudioClipPtr& clip) {
  auto* s = holder.AddComponent<AudioSource>();
  s->spatial = true;
  s->minDistance = 6;
  s->volume = 0;
  s->loop = true;
  s->clip = clip;
  if (clip) s->Play();
  s->playOnAwake = true;  // loops come back when the truck is shown again
  return s;
}

void VehicleSound::OnCreate() {
  controller_ = GetComponent<VehicleController>();
  // A copy of a truck brings its sound holder along; a second one would double every sound.
  for (const auto& c : object().children())
    if (c->name() == "Sounds" && !c->destroyed()) holder_ = c.get();
  if (holder_) {
    auto sources = holder_->GetComponents<AudioSource>();
    // The indices below rely on the order in which this method adds the sources further down:
    // seven loops, then crashHigh_ and effects_. A new source has to be added in both places and
    // in this count; any other count makes the holder be thrown away and rebuilt.
    if (sources.size() == 9) {
      engineOn_ = sources[0], engineOff_ = sources[1], transmission_ = sources[2], brakes_ = sources[3];
      wind_ = sources[4], skid_ = sources[5], scrape_ = sources[6], crashHigh_ = sources[7], effects_ = sources[8];
      return;
    }
    object().world().Destroy(holder_);
  }
  holder_ = object().world().CreateObject("Sounds", &object());
  engineOn_ = MakeLoop(*holder_, engineThrottleClip);
  engineOff_ = MakeLoop(*holder_, engineNoThrottleClip);
  transmission_ = MakeLoop(*holder_, transmissionClip);
  brakes_ = MakeLoop(*holder_, brakeNoiseClip);
  wind_ = MakeLoop(*holder_, windClip);
  skid_ = MakeLoop(*holder_, skidClip);
  scrape_ = MakeLoop(*holder_, scrapeClip);
  // These two do not loop and stay quiet until an event plays them.
  for (Ref<AudioSource>* one : {&crashHigh_, &effects_}) {
    *one = holder_->AddComponent<AudioSource>();
    (*one)->spatial = true;
    (*one)->minDistance = 6;
    (*one)->playOnAwake = false;
  }
  // crashHigh_ owns its clip so that isPlaying can tell whether a crash is still sounding.
  // effects_ needs none, as PlayOneShot is handed the clip.
  crashHigh_->clip = crashHighClip;
}

void VehicleSound::OnStart() {
  // Looks again in case the controller was not there yet in OnCreate.
  if (!controller_) controller_ = GetComponent<VehicleController>();
  if (controller_ && controller_->drivetrain()) {
    // Taking over the present gear and engine state keeps the first tick from mistaking them for a
    // shift or an engine start. The members' initial values, -1 and true, have the same effect
    // when there is no drivetrain yet.
    lastGear_ = controller_->drivetrain()->currentGear();
    engineWasRunning_ = controller_->drivetrain()->engine.running;
  }
}

// A sound source taken away (its holder destroyed) silences the truck rather than half of it.
bool VehicleSound::SourcesThere() const {
  for (const Ref<AudioSource>* s :
       {&engineOn_, &engineOff_, &transmission_, &brakes_, &wind_, &skid_, &scrape_, &crashHigh_, &effects_})
    if (!*s) return false;
  return true;
}

void VehicleSound::OnTick() {
  if (!controller_ || !controller_->drivetrain() || !SourcesThere()) return;
  const Drivetrain& d = *controller_->drivetrain();
  const float dt = Time::deltaTime;
  const bool running = d.engine.running;
  const float throttle = controller_->throttle();
  // Lets an over-revving engine rise above maxEnginePitch, but by a bounded amount: with the
  // default pitches, 1.2 gives 0.55 + 1.35 × 1.2 = 2.17.
  const float rpm = math::Clamp(d.engine.rpmFraction(), 0.0f, 1.2f);
  const float pitch = minEnginePitch + (maxEnginePitch - minEnginePitch) * rpm;
  engineOn_->pitch = engineOff_->pitch = pitch;
  // The two engine loops share a pitch and cross-fade with the throttle. At default volumes a
  // closed throttle gives 0.2 against 0.5, and full throttle 0.8 against 0.
  engineOn_->volume = running ? engineThrottleVolume * (0.25f + 0.75f * throttle) : 0.0f;
  engineOff_->volume = running ? engineNoThrottleVolume * (1.0f - throttle) : 0.0f;
  // Compares with the last tick, so the starter sounds once per start; engineWasRunning_ must be
  // updated after this test.
  if (running && !engineWasRunning_ && engineStartClip) effects_->PlayOneShot(engineStartClip, engineStartVolume);
  engineWasRunning_ = running;

  const float kmh = controller_->speedKmh();
  const bool reverse = d.currentGear() == Gearbox::kReverse;
  transmission_->volume = (reverse ? transmissionReverseVolume : transmissionVolume) * math::Clamp01(kmh / 60.0f);
  transmission_->pitch = 0.6f + math::Clamp01(kmh / 100.0f);
  // Fades out below 10 km/h, so holding the brake at a standstill makes no noise.
  brakes_->volume = brakeNoiseVolume * controller_->brake() * math::Clamp01(kmh / 10.0f);
  const float w = math::Clamp01(kmh / windFullSpeedKmh);
  // Squared, so wind stays faint at low speed: at 55 km/h, half of the default 110, it reaches a
  // quarter of windVolume.
  wind_->volume = windVolume * w * w;

  float slide = 0;
  bool locked = false;
  for (const Wheel* wheel : controller_->wheels()) {
    // A wheel in the air has no ground to skid on or lock against.
    if (!wheel->grounded) continue;
    slide = std::max(slide, std::fabs(wheel->sideSlip));
    locked |= wheel->slipping && controller_->brake() > 0.5f;
  }
  // The worst wheel decides. Side slip up to 1 is silent and 5 or more is full volume, so 3 gives
  // half.
  skid_->volume = skidVolume * math::Clamp01((slide - 1.0f) / 4.0f);
  // The anti-lock chatter starts once each time the brakes begin to lock a wheel at speed.
  const bool abs = locked && kmh > 8;
  if (abs && !absOn_ && absTriggerClip) effects_->PlayOneShot(absTriggerClip, absTriggerVolume);
  // Goes false when no wheel locks, the brake eases to half or less, or speed drops to 8 km/h,
  // which readies the sound for next time.
  absOn_ = abs;

  const int gear = d.currentGear();
  // A negative lastGear_ means no gear has been seen yet, so there is nothing to compare with.
  if (lastGear_ >= 0 && gear != lastGear_ && shiftTriggerClip)
    effects_->PlayOneShot(shiftTriggerClip, shiftTriggerVolume);
  lastGear_ = gear;

  // Counts down the time left by the last scraping contact; until it runs out the loop is audible,
  // growing with speed up to 20 km/h.
  scrapeTimer_ = std::max(0.0f, scrapeTimer_ - dt);
  scrape_->volume = scrapeTimer_ > 0 ? scrapeVolume * math::Clamp01(kmh / 20.0f) : 0.0f;
}

void VehicleSound::OnCollisionEnter(const Collision& collision) {
  if (collision.contacts.empty()) return;
  // Looked up once, on the first collision that has contacts, and then shared by all trucks.
  static const int wheelLayer = Layers::NameToLayer("Wheel");
  const ContactPoint& first = collision.contacts.front();
  // The wheels meet kerbs and bumps all the time; only the body makes crash sounds.
  if (first.thisCollider && first.thisCollider->object().layer() == wheelLayer) return;
  const float strength = CrashStrength(collision.relativeVelocity, first.normal);
  if (strength > highCrashStrength) {
    // While a hard crash is still sounding, another one is dropped: it is not counted or reported,
    // and does not fall back to the light sound.
    if (crashHigh_ && !crashHigh_->isPlaying()) {
      crashHigh_->volume = math::Clamp01(strength * crashHighVolume);
      crashHigh_->Play();
      ++highCrashes_;
      // Called last, so a derived class finds the sound started and the count already raised.
      OnHighSpeedCrash(strength);
    }
  } else if (strength > lowCrashStrength) {
    if (effects_ && crashLowClip) effects_->PlayOneShot(crashLowClip, math::Clamp01(strength * crashLowVolume));
    // Counted even when no clip is set.
    ++lowCrashes_;
  } else if (glm::length(collision.relativeVelocity) > 1.0f) {
    // Restarts the time instead of adding to it, so a run of touches keeps the scrape going and it
    // ends 0.35 s after the last one.
    scrapeTimer_ = 0.35f;
  }
}

}  // namespace engine::vehicle
