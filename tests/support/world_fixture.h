#pragma once
// A fresh headless world per test: class-level state reset, in-memory preferences, virtual clock,
// the project's assets, and a private temporary data folder removed afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace testsupport {

class WorldFixture : public ::testing::Test {
 public:
  engine::World& world() { return *world_; }
  const std::string& dataDir() const { return dataDir_; }

 protected:
  void SetUp() override;
  void TearDown() override;

  // Recreates the world (the data folder and preferences stay): a "restart" inside one test.
  void RestartWorld();
  // A scene built from JSON text, loaded now. Fails the test on a load error.
  void LoadScene(const std::string& name, const std::string& jsonText);

  // Whole frames of the virtual clock covering `seconds` of game time (rounded to the nearest
  // frame), with `each` called after every frame.
  void RunFor(float seconds, const std::function<void()>& each = {});
  // Frames until `done` holds after one, at most `limit` seconds' worth; false when it never did.
  bool RunUntil(const std::function<bool()>& done, float limit);
  // `n` frames of exactly `frameSeconds` each, so the clock lands on the values a test names.
  void RunFrames(int n, double frameSeconds);

  std::unique_ptr<engine::World> world_;
  std::string dataDir_;
  // Set in a constructor, before SetUp, for a world that would draw: no window is opened, but
  // what runs only where the game is seen (looks, interface sounds) runs.
  bool drawn_ = false;
  // Set in a constructor, before SetUp, for a headless world that still draws its canvases into
  // the draw lists (a test that reads them). Otherwise a headless world lays out and hit-tests its
  // canvases but draws nothing, as the game's own headless runs do.
  bool drawsUi_ = false;

 private:
  void ApplyUiDrawing();
};

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix = "varnok-test");

}  // namespace testsupport
