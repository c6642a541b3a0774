/*
 * Releases copies of a flock at random intervals and flies each one until its lifetime runs out.
 * BirdsBehaviour compares birdTimer, an absolute game time, with the clock and sets it anew after
 * each release. BirdsFlight then ages, moves and finally destroys its own object.
 */
#include "game/ambient/birds_behaviour.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

VARNOK_COMPONENT(BirdsBehaviour, engine::Behaviour) {
  t.Field("birdsPrefab", &BirdsBehaviour::birdsPrefab);
  t.Field("birdTimer", &BirdsBehaviour::birdTimer);
}

VARNOK_COMPONENT(BirdsFlight, engine::Behaviour) {
  t.Field("speed", &BirdsFlight::speed);
  t.Field("climb", &BirdsFlight::climb);
  t.Field("bobHeight", &BirdsFlight::bobHeight);
  t.Field("bobFrequency", &BirdsFlight::bobFrequency);
  t.Field("lifetime", &BirdsFlight::lifetime);
  t.Field("calls", &BirdsFlight::calls);
}

void BirdsBehaviour::OnStart() { birdTimer = static_cast<float>(engine::Random::Range(2, 5)); }

void BirdsBehaviour::OnTick() {
  if (birdTimer >= engine::Time::time) return;
  // The timer stays as it is here, so a flock assigned later is released on the next tick.
  if (!birdsPrefab) {
    if (!warned_) engine::Log::Write("birds: " + object().Path() + " has no flock to release");
    warned_ = true;
    return;
  }
  engine::Object* flock = object().world().Instantiate(*birdsPrefab, transform().position(), transform().rotation());
  // The template usually waits switched off in the scene; its copies fly.
  if (flock) flock->SetActive(true);
  birdTimer = engine::Time::time + static_cast<float>(engine::Random::Range(5, 20));
}

void BirdsFlight::OnStart() {
  if (calls.empty()) return;
  auto* source = GetComponent<engine::AudioSource>();
  const auto& call = calls[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(calls.size())))];
  if (source && call) source->PlayOneShot(call);
}

void BirdsFlight::OnTick() {
  const float dt = engine::Time::deltaTime;
  age_ += dt;
  if (age_ >= lifetime) {
    object().world().Destroy(&object());
    return;
  }
  const float bob = bobHeight * std::sin(age_ * bobFrequency * 6.2831853f);
  engine::Transform& t = transform();
  // Just the change in bob since the last tick is added, so the swings cancel out instead of
  // piling up. With the defaults the offset is 0.4 at age 0.5 and back to 0 at age 1.
  t.SetPosition(t.position() + t.forward() * (speed * dt) + engine::Vec3(0, climb * dt + bob - lastBob_, 0));
  lastBob_ = bob;
}
