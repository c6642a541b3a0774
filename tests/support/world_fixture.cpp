/*
 * Gives each test its own engine world and takes it down again. SetUp clears the state that
 * outlives a world, opens preferences in memory, makes a data folder and then builds the world on
 * them. RestartWorld replaces only the world and the class-level state, so stored values carry
 * over. The run helpers turn game seconds into whole frames and step the world through them.
 */
#include "world_fixture.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"

namespace fs = std::filesystem;

namespace testsupport {

std::string MakeTempDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
    std::error_code ec;
    // True only when the folder was newly made, so a name already taken leads to another random
    // number.
    if (fs::create_directory(p, ec)) return p.string();
  }
  ADD_FAILURE() << "could not make a temporary folder";
  return fs::temp_directory_path().string();
}

void WorldFixture::SetUp() {
  engine::Log::SetStderr(std::getenv("VARNOK_TEST_LOG") != nullptr);
  engine::Log::ClearCaptured();
  engine::Log::Drain();
  // Must come before the world is built, so that it starts without values left by an earlier test
  // in the same process.
  engine::Statics::ResetAll();
  engine::WallClock::Reset();
  engine::Application::targetFrameRate = -1;
  engine::Application::isFocused = true;
  dataDir_ = MakeTempDir();
  engine::Application::SetPersistentDataPath(dataDir_);
  engine::Prefs::OpenInMemory();
  engine::WorldConfig config;
  config.headless = !drawn_;
  if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
  config.dataDir = dataDir_;
  world_ = std::make_unique<engine::World>(config);
  ApplyUiDrawing();
}

void WorldFixture::ApplyUiDrawing() {
  // Every suite links this library, and only some link the UI module: it is looked up at run time
  // so that the others need none of it. Where it is loaded, the world has a UI system to set.
  using CurrentUi = engine::ui::UiSystem* (*)();
  // Looked up once per process by the mangled name of UiSystem::Current(). A change to that
  // function's name, namespace or parameters must be repeated here, otherwise the lookup finds
  // nothing and the setting is silently skipped.
  static const auto current = reinterpret_cast<CurrentUi>(dlsym(RTLD_DEFAULT, "_ZN6engine2ui8UiSystem7CurrentEv"));
  if (!current) return;
  if (engine::World::Current() != world_.get()) return;  // it answers for the current world
  if (engine::ui::UiSystem* ui = current()) ui->SetDrawsWhenHeadless(drawsUi_);
}

void WorldFixture::TearDown() {
  // The world goes first, so its shutdown still has open preferences and an existing data folder.
  world_.reset();
  engine::Prefs::Close();
  engine::WallClock::Reset();
  std::error_code ec;
  fs::remove_all(dataDir_, ec);
}

void WorldFixture::RestartWorld() {
  // Copied, because the original goes away with the old world. That world is gone before the
  // class-level state is reset and the new one begins.
  engine::WorldConfig config = world_->config();
  world_.reset();
  engine::Statics::ResetAll();
  world_ = std::make_unique<engine::World>(config);
  ApplyUiDrawing();
}

void WorldFixture::LoadScene(const std::string& name, const std::string& jsonText) {
  const engine::Json doc = engine::Json::parse(jsonText, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << "test scene " << name << " is not valid JSON";
  // Drops earlier messages, so the last one captured belongs to this load and can explain its
  // failure.
  engine::Log::ClearCaptured();
  const bool ok = world_->LoadSceneFromJson(name, doc);
  ASSERT_TRUE(ok) << (engine::Log::Captured().empty() ? std::string("load failed") : engine::Log::Captured().back());
}

namespace {
int FramesFor(const engine::World& w, float seconds) {
  const double step = w.config().virtualFrameSeconds > 0 ? w.config().virtualFrameSeconds : 1.0 / 60.0;
  // Rounds because 0.7f is slightly below 0.7: at 1/60 s a frame it comes to 41.9999993, which
  // cutting off would make 41 frames and not 42.
  return seconds > 0 ? static_cast<int>(std::lround(seconds / step)) : 0;
}
}  // namespace

void WorldFixture::RunFor(float seconds, const std::function<void()>& each) {
  for (int i = 0, frames = FramesFor(*world_, seconds); i < frames; ++i) {
    world_->Frame();
    if (each) each();
  }
}

bool WorldFixture::RunUntil(const std::function<bool()>& done, float limit) {
  // A limit of zero or less runs no frame and returns false without asking the condition.
  for (int i = 0, frames = FramesFor(*world_, limit); i < frames; ++i) {
    world_->Frame();
    if (done()) return true;
  }
  return false;
}

void WorldFixture::RunFrames(int n, double frameSeconds) {
  // The given step is passed to each frame in place of the configured one.
  for (int i = 0; i < n; ++i) world_->Frame(frameSeconds);
}

}  // namespace testsupport
