/*
 * Two behaviours record what components get to see of the physics, so a test can run the world
 * first and check afterwards. One appends trigger and collision callbacks to vectors in order of
 * arrival, and Count filters the trigger list. The other compares transform and body on each tick
 * and keeps the largest gap. Nothing is cleared, so the results cover a probe's whole life.
 */
#pragma once
// A behaviour that writes down every physics event it hears, for the scene tests.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"

struct PhysicsProbe : engine::Behaviour {
  struct TriggerEvent {
    bool enter;
    // Not owned. Once the collider is destroyed the pointer serves for comparing addresses alone.
    engine::Collider* other;
  };
  struct CollisionEvent {
    engine::Vec3 relativeVelocity;
    engine::Vec3 firstNormal;
    engine::Collider* other;
    engine::Collider* self;
    engine::Rigidbody* otherBody;
    engine::Object* otherObject;
    size_t contactCount;
  };
  std::vector<TriggerEvent> triggers;
  std::vector<CollisionEvent> collisions;

  void OnTriggerEnter(engine::Collider& other) override { triggers.push_back({true, &other}); }
  void OnTriggerLeave(engine::Collider& other) override { triggers.push_back({false, &other}); }
  void OnCollisionEnter(const engine::Collision& c) override {
    // Values are copied out of the collision; without contacts the normal is stored as zero.
    collisions.push_back({c.relativeVelocity, c.contacts.empty() ? engine::Vec3(0) : c.contacts[0].normal, c.collider,
                          c.thisCollider, c.rigidbody, c.object, c.contacts.size()});
  }

  // A null `other` counts events with any collider.
  int Count(bool enter, const engine::Collider* other = nullptr) const {
    int n = 0;
    for (const auto& e : triggers)
      if (e.enter == enter && (!other || e.other == other)) ++n;
    return n;
  }
};

// Records how far the transform a tick sees is from the simulated pose of its body.
struct PoseWatcher : engine::Behaviour {
  float worstGap = 0;
  int ticks = 0;
  void OnTick() override {
    if (auto* rb = GetComponent<engine::Rigidbody>()) {
      // Ticks on an object without a body are not counted, so a test should also check that ticks
      // is above zero.
      worstGap = std::max(worstGap, glm::length(transform().position() - rb->position()));
      ++ticks;
    }
  }
};
