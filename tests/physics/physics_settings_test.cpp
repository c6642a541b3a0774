// The physics settings file: what it may say, and what happens when it says it wrongly.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "support/world_fixture.h"

using namespace engine;

namespace {

class PhysicsSettingsTest : public testsupport::WorldFixture {};

// The log is emptied before loading so that a message naming physics.json can only come from what
// runs afterwards. The collision checks ask the running PhysicsWorld, while gravity is read from
// the freshly loaded settings.
TEST_F(PhysicsSettingsTest, ShippedSettingsLoadCleanlyAndKeepUiOutOfEveryCollision) {
  Log::ClearCaptured();
  const PhysicsSettings s = PhysicsSettings::Load();
  // The last captured message is printed on failure. The empty() test guards it, since back() must
  // not be called on an empty container.
  EXPECT_FALSE(Log::Contains("physics.json")) << (Log::Captured().empty() ? "" : Log::Captured().back());
  auto* physics = world().GetSystem<PhysicsWorld>();
  ASSERT_NE(physics, nullptr);
  const int ui = Layers::NameToLayer("UI");
  for (const char* other : {"Default", "Car", "Cargo", "UI"})
    EXPECT_FALSE(physics->LayersCollide(ui, Layers::NameToLayer(other))) << other;
  EXPECT_TRUE(physics->LayersCollide(Layers::NameToLayer("Car"), Layers::NameToLayer("Cargo")));
  EXPECT_NEAR(s.gravity.y, -9.81f, 1e-5f);
}

// The settings are built straight from a document, so this test does not depend on the shipped
// file. Each layer has a bit mask of the layers it ignores.
TEST_F(PhysicsSettingsTest, MatrixEntriesAreSymmetricAndStarMeansEveryLayer) {
  const Json doc = Json::parse(R"({"ignoreLayerCollisions": [["Wheel", "Cargo"], ["Water", "*"]]})");
  const PhysicsSettings s = PhysicsSettings::FromJson(doc, "test");
  const int wheel = Layers::NameToLayer("Wheel"), cargo = Layers::NameToLayer("Cargo");
  const int water = Layers::NameToLayer("Water"), car = Layers::NameToLayer("Car");
  // One pair must set two bits: Cargo's bit in Wheel's mask and Wheel's bit in Cargo's. Car was
  // not named with Wheel, so its bit there stays clear.
  EXPECT_TRUE(s.ignoreLayers[wheel] & (1 << cargo));
  EXPECT_TRUE(s.ignoreLayers[cargo] & (1 << wheel));
  EXPECT_FALSE(s.ignoreLayers[wheel] & (1 << car));
  EXPECT_TRUE(s.ignoreLayers[car] & (1 << water));
  // The star also covers the layer it is paired with, so Water ignores Water.
  EXPECT_TRUE(s.ignoreLayers[water] & (1 << water));
}

struct BadEntry {
  const char* json;
  const char* logged;
};

class BadPhysicsSettings : public PhysicsSettingsTest, public ::testing::WithParamInterface<BadEntry> {};

// Every document here is well-formed JSON with wrong content, so it is FromJson that has to reject
// it, by logging and keeping the defaults.
TEST_P(BadPhysicsSettings, AreLoggedAndLeaveTheDefaults) {
  Log::ClearCaptured();
  const PhysicsSettings s = PhysicsSettings::FromJson(Json::parse(GetParam().json), "physics.json");
  EXPECT_TRUE(Log::Contains(GetParam().logged)) << GetParam().json;
  const PhysicsSettings defaults;
  EXPECT_EQ(s.gravity, defaults.gravity);
  EXPECT_EQ(s.solverIterations, defaults.solverIterations);
  // The masks are compared with zero: a pair with one good name, such as Wheel and Nowhere, must
  // not leave a bit behind for the good half.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(s.ignoreLayers[i], 0);
}

// 4294967297 is 2^32 + 1 and would become 1, a permitted count, if cut to 32 bits before the range
// check. Likewise -1e30 fits in a float, so being finite is not enough for gravity to be accepted.
INSTANTIATE_TEST_SUITE_P(
    Entries, BadPhysicsSettings,
    ::testing::Values(BadEntry{R"({"gravity": [0, "down", 0]})", "\"gravity\" must be [x, y, z]"},
                      BadEntry{R"({"solverIterations": 0})", "\"solverIterations\" must be"},
                      BadEntry{R"({"solverIterations": 2000000000})",
                               "\"solverIterations\" must be a whole number from 1 to 100"},
                      BadEntry{R"({"solverIterations": 4294967297})", "\"solverIterations\" must be"},
                      BadEntry{R"({"gravity": [0, -1e30, 0]})", "\"gravity\" must be [x, y, z]"},
                      BadEntry{R"({"ignoreLayerCollisions": [["Wheel", "Nowhere"]]})", "unknown layer \"Nowhere\""},
                      BadEntry{R"({"ignoreLayerCollisions": [["Wheel"]]})", "expected [layer, layer]"},
                      BadEntry{R"({"contactOffset": "near"})", "\"contactOffset\" must be a number"},
                      BadEntry{R"([1, 2])", "expected an object"}));

TEST_F(PhysicsSettingsTest, NamedMaterialsOverrideTheColliderFieldsAndUnknownNamesAreLogged) {
  Object* o = world().CreateObject("Tyre");
  auto* sphere = o->AddComponent<SphereCollider>();
  sphere->SetMaterial("Rubber");
  EXPECT_NEAR(sphere->sharedMaterial().friction, 0.9f, 1e-5f);
  sphere->SetMaterial("Marshmallow");
  sphere->SetFriction(0.3f);
  // Clearing the log after SetMaterial means the unknown name has to be reported when
  // sharedMaterial() looks it up, which then falls back to the collider's own friction of 0.3.
  Log::ClearCaptured();
  EXPECT_NEAR(sphere->sharedMaterial().friction, 0.3f, 1e-5f);
  EXPECT_TRUE(Log::Contains("unknown physics material \"Marshmallow\""));
}

}  // namespace
