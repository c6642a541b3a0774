#pragma once
// Real menu scenes of the game, headless on the virtual clock: helpers to drive them the way a
// player does (automation clicks and keys, through the input path) and to wait for a scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/automation.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

class MenuSceneTest : public testsupport::WorldFixture {
 protected:
  // Runs an automation command in-process (click, key, pointer, ...); fails the test on an error.
  engine::Json Cmd(const engine::Json& request) {
    const std::string cmd = request.value("cmd", "");
    const auto* handler = engine::AutomationCommands::Find(cmd);
    if (!handler) {
      ADD_FAILURE() << "no automation command " << cmd;
      return {};
    }
    engine::Json answer = (*handler)(world(), request);
    EXPECT_FALSE(answer.is_object() && answer.contains("error")) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  // A tap on an on-screen element, and the frames that make it land.
  void Click(const std::string& path) {
    Cmd({{"cmd", "click"}, {"path", path}});
    world().RunFrames(2);
  }
  void Key(const std::string& key) {
    Cmd({{"cmd", "key"}, {"key", key}, {"state", "tap"}});
    world().RunFrames(2);
  }
  std::string SceneName() const { return world_->activeScene() ? world_->activeScene()->name() : ""; }
  // Frames until the named scene is the loaded one (false after `maxFrames`).
  bool RunUntilScene(const std::string& name, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (SceneName() == name) return true;
      world().RunFrames(1);
    }
    return SceneName() == name;
  }
  void Open(const std::string& scene) {
    ASSERT_TRUE(world().LoadSceneNow(scene)) << scene;
    world().RunFrames(1);
  }
  static bool Logged(const std::string& part) {
    for (const auto& line : engine::Log::Captured())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  template <class T> T* Get(const std::string& path) {
    engine::Object* o = world().Find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o ? o->GetComponent<T>() : nullptr;
  }
};
