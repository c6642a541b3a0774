#pragma once
// A fresh world per test with the build settings put back afterwards, so addresses a test points
// at its own loopback server never leak into the next test.
#include "engine/core/reflection.h"
#include "engine/platform/build_settings.h"
#include "support/world_fixture.h"

namespace testsupport {

class ServicesFixture : public WorldFixture {
 protected:
  void TearDown() override {
    world_.reset();  // web workers stop before the servers they may still be talking to
    engine::BuildSettings::Override(engine::Json::object());
    WorldFixture::TearDown();
  }
};

}  // namespace testsupport
