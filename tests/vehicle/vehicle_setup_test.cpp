/*
 * Checks how truck data becomes a VehicleSetup: bad data is refused with a message naming the
 * place, left-out keys keep what the setup held before, and the shipped truck files load and grow
 * from one to the next. The first tests feed JSON text straight to FromJson, while the later ones
 * go through Load, which needs the asset root set beforehand. Both report failure by returning
 * false and filling the error string.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/scene.h"
#include "engine/vehicle/vehicle_setup.h"

namespace engine::vehicle {
namespace {

Json Parse(const char* text) { return Json::parse(text); }

TEST(VehicleSetup, MalformedDataIsRefusedWithThePlaceNamed) {
  struct Case {
    const char* doc;
    const char* where;
  };
  // The gear table is checked by position: entry 0 is reverse and negative, entry 1 is neutral and
  // zero, the rest are forward and positive, with at least one of them. 1e30 still fits in a
  // float, so being finite is not enough; values also have to lie in a sensible range.
  const Case cases[] = {
      {R"({"mass": -5})", "mass"},
      {R"({"mas": 3000})", "mas: unknown key"},
      {R"({"engine": {"idleRpm": 900, "maxRpm": 800}})", "engine: idleRpm must be below maxRpm"},
      {R"({"engine": {"torque": [[1000]]}})", "engine.torque"},
      {R"({"gearbox": {"ratios": [4, 0, 3]}})", "gearbox.ratios[0]"},
      {R"({"gearbox": {"ratios": [-4, 1, 3]}})", "gearbox.ratios[1]"},
      {R"({"gearbox": {"ratios": [-4, 0, 3, -1]}})", "gearbox.ratios[3]"},
      {R"({"gearbox": {"ratios": [-4, 0]}})", "gearbox.ratios"},
      {R"({"wheels": []})", "wheels: a truck needs wheels"},
      {R"({"wheels": [{"position": [0, 1]}]})", "wheels[0].position"},
      {R"({"wheels": [{"driven": false}]})", "at least one wheel must be driven"},
      {R"({"bed": {"width": "wide"}})", "bed.width"},
      {R"({"body": [{"size": [1, 0, 1]}]})", "body[0].size"},
      {R"([1, 2])", "one object"},
      {R"({"mass": 1e30})", "mass"},
      {R"({"mass": 0})", "mass"},
      {R"({"centerOfMass": [0, 2e9, 0]})", "centerOfMass"},
      {R"({"wheels": [{"position": [1e12, 0, 0], "driven": true}]})", "wheels[0].position"},
      {R"({"engine": {"torque": [[1000, 1e30]]}})", "engine.torque"},
  };
  for (const Case& c : cases) {
    VehicleSetup s;
    // A marker value that appears in none of the documents, so a change to it would show.
    s.mass = 1234;
    std::string error;
    EXPECT_FALSE(VehicleSetup::FromJson(Parse(c.doc), s, error)) << c.doc;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.doc << " gave: " << error;
    EXPECT_FLOAT_EQ(s.mass, 1234) << "a refused file changes nothing: " << c.doc;
  }
}

TEST(VehicleSetup, KeysLeftOutKeepTheirValues) {
  VehicleSetup s;
  // Set before loading, so the check can tell a kept value from one reset by the load.
  s.maxRpm = 3100;
  std::string error;
  ASSERT_TRUE(VehicleSetup::FromJson(Parse(R"({"mass": 5000, "tyres": {"grip": 1.2}})"), s, error)) << error;
  EXPECT_FLOAT_EQ(s.mass, 5000);
  EXPECT_FLOAT_EQ(s.grip, 1.2f);
  EXPECT_FLOAT_EQ(s.maxRpm, 3100);
}

TEST(VehicleSetup, MissingFileIsReportedNotThrown) {
  // The environment variable wins; otherwise the path built into the test is used.
  Assets::SetRoot(std::getenv("VARNOK_ASSETS") ? std::getenv("VARNOK_ASSETS") : VARNOK_SOURCE_ASSETS);
  VehicleSetup s;
  std::string error;
  EXPECT_FALSE(VehicleSetup::Load("trucks/none.json", s, error));
  EXPECT_NE(error.find("trucks/none.json"), std::string::npos) << error;
}

// The roster is priced from truck 1 upwards, so each truck must pull harder and carry more than
// the one before it.
TEST(TruckRoster, EveryTruckLoadsAndDearerTrucksAreStrongerAndCarryMore) {
  Assets::SetRoot(std::getenv("VARNOK_ASSETS") ? std::getenv("VARNOK_ASSETS") : VARNOK_SOURCE_ASSETS);
  // Starting from zero, truck 1 only has to have positive values.
  float lastPower = 0, lastBed = 0, lastMass = 0;
  for (int n = 1; n <= 7; ++n) {
    VehicleSetup s;
    std::string error;
    // ASSERT ends the whole test at the first file that does not load, since the comparisons after
    // it would mean nothing.
    ASSERT_TRUE(VehicleSetup::Load("trucks/" + std::to_string(n) + ".json", s, error)) << error;
    const float bed = s.bed.width * s.bed.length;
    EXPECT_GT(s.PeakPowerKw(), lastPower) << "truck " << n;
    EXPECT_GT(bed, lastBed) << "truck " << n;
    EXPECT_GT(s.mass, lastMass) << "truck " << n;
    lastPower = s.PeakPowerKw();
    lastBed = bed;
    lastMass = s.mass;
    // The gear table the rest of the game counts on: reverse, neutral, then six forward gears.
    ASSERT_EQ(s.gearRatios.size(), 8u) << "truck " << n;
    // The bed sits behind the cab and above the chassis, inside the truck's own outline.
    bool overChassis = false;
    // The chassis top is its centre plus half its height: centre 0.8 and height 0.2 put it at 0.9,
    // and the bed floor must be higher. A truck with no part named Chassis fails too, because the
    // flag stays false.
    for (const auto& b : s.body)
      if (b.name == "Chassis") overChassis = s.bed.floor.y > b.center.y + b.size.y / 2;
    EXPECT_TRUE(overChassis) << "truck " << n;
  }
}

}  // namespace
}  // namespace engine::vehicle
