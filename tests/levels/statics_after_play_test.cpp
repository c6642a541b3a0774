// After real play (the entry scene, the menus, a level driven for a while) the class-level state
// of the game is far from where a process starts; one reset of every class brings all of it back,
// the fields only the classes themselves touch included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "game/levels/level_operations.h"
#include "menu_fixture.h"

namespace {

class StaticsAfterPlayTest : public MenuSceneTest {
 protected:
  // Every listed field of every class that is not at its initial value, as "Class.field".
  static std::vector<std::string> Changed() {
    std::vector<std::string> out;
    for (const std::string& cls : engine::Statics::Classes())
      for (const engine::StaticFieldInfo* f : engine::Statics::Fields(cls))
        if (f->atInitial && !f->atInitial()) out.push_back(cls + "." + f->name);
    return out;
  }
};

TEST_F(StaticsAfterPlayTest, OneResetAfterPlayPutsEveryListedFieldBack) {
  Open("Entry");
  ASSERT_TRUE(RunUntilScene("MainMenu", 60)) << SceneName();
  LevelManager_Functions::LoadLevel("Level1");
  ASSERT_TRUE(RunUntilScene("Level_1")) << SceneName();
  world().RunFrames(120);
  const std::vector<std::string> changed = Changed();
  // Play must have moved kept fields too (live objects, a loaded config), or this checks little.
  auto has = [&](const std::string& name) { return std::find(changed.begin(), changed.end(), name) != changed.end(); };
  EXPECT_TRUE(has("LevelManager_GS.LevelManager_LevelNameToLoad"));
  EXPECT_TRUE(has("RandomMusicPlayer.Instance"));
  EXPECT_TRUE(has("TextLibrary.state"));
  EXPECT_TRUE(has("RunRecorder.state"));
  RestartWorld();  // the world goes, every class is reset, a fresh world comes
  EXPECT_EQ(Changed(), std::vector<std::string>{});
}

}  // namespace
