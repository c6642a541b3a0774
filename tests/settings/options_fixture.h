#pragma once
// The real settings screen, loaded headless on a 1280 x 720 screen, with short ways to its rows.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "support/world_fixture.h"

namespace settingstest {

class OptionsScreen : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    WorldFixture::SetUp();
    // A game past its first start: a language is set, so the screen's repair does not reload it.
    engine::Prefs::SetInt("LanguageNum", 1);
    engine::Prefs::SetString("LanguageName", "en");
  }
  void LoadOptions() { ASSERT_TRUE(world().LoadSceneNow("Options")); }
  engine::Object& Find(const std::string& path) {
    engine::Object* o = world().Find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return *o;
  }
  template <class T> T& Get(const std::string& path) {
    T* t = Find(path).GetComponent<T>();
    EXPECT_NE(t, nullptr) << path << " lacks the component";
    return *t;
  }
  std::string Shown(const std::string& path) { return Get<engine::ui::Text>(path).text; }
  // The value label of a graphics row.
  std::string Value(const std::string& row) { return Shown("Canvas/Graphics/" + row + "/Value/Text"); }
  void Frame(int n = 1) { world().RunFrames(n); }
};

}  // namespace settingstest
