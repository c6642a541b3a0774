// A game killed outright (no shutdown of its own) keeps every setting the player saw applied:
// each change on the options, language and garage screens is made through the real scene, the
// process gets SIGKILL once the frame it was applied in has ended, and a fresh run reads it back.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_process.h"

using Json = nlohmann::json;

namespace {

std::string Click(const std::string& path) { return R"({"cmd":"click","path":")" + path + R"("})"; }
std::string Frames(int n) { return R"({"cmd":"frames","n":)" + std::to_string(n) + "}"; }
std::string Get(const std::string& key) { return R"({"cmd":"pref.get","key":")" + key + R"("})"; }
std::string SetSlider(const std::string& path, double v) {
  return R"({"cmd":"set","path":")" + path + R"(","component":"Slider","field":"value","value":)" +
         std::to_string(v) + "}";
}
class KilledOnTheNextFrame : public testsupport::ExecutableTest {
 protected:
  KilledOnTheNextFrame() : ExecutableTest("varnok-kill") {}
};

TEST_F(KilledOnTheNextFrame, EveryChangeASettingsScreenAppliedIsThereOnTheNextRun) {
  struct Case {
    const char* screen;
    const char* what;
    std::vector<std::string> keys;   // what the change stores
    std::vector<std::string> setup;  // before the screen opens
    // The change, up to and including the frame in which it is applied: a click is down in one
    // frame and up (the click itself) in the next, a slider's owner reads it on its next tick.
    std::vector<std::string> change;
  };
  // The sensitivity and the gear options show with the tilt scheme only.
  const std::vector<std::string> tilt = {R"({"cmd":"pref.set","key":"ControlType","value":2})",
                                         R"({"cmd":"pref.flush"})"};
  const std::vector<Case> cases = {
      {"Options", "shadow quality", {"ShadowQualityNum"}, {}, {Click("Canvas/Graphics/ShadowQuality/Next"), Frames(2)}},
      {"Options", "shadow distance", {"ShadowDistanceNum"}, {}, {Click("Canvas/Graphics/ShadowDistance/Next"), Frames(2)}},
      {"Options", "texture quality", {"TextureQualityNum"}, {}, {Click("Canvas/Graphics/TextureQuality/Next"), Frames(2)}},
      {"Options", "tree distance", {"TreeDistance"}, {}, {Click("Canvas/Graphics/TreeDistance/Next"), Frames(2)}},
      {"Options", "frame rate", {"FrameRate"}, {}, {Click("Canvas/Graphics/FrameRate/Next"), Frames(2)}},
      {"Options", "steering sensitivity", {"Sensitivity"}, tilt, {SetSlider("Canvas/Control/Sensitivity/Slider", 0.7), Frames(1)}},
      {"Options", "music volume", {"volume_music"}, {}, {SetSlider("Canvas/Audio/Music/Slider", 0.3), Frames(1)}},
      {"Options", "sound volume", {"volume_sounds"}, {}, {SetSlider("Canvas/Audio/Sound/Slider", 0.4), Frames(1)}},
      {"Options", "day and night", {"DayNight"}, {}, {Click("Canvas/Audio/DayNight/Switch"), Frames(2)}},
      {"Options", "language", {"LanguageNum", "LanguageName"}, {}, {Click("Canvas/Audio/Language/Next"), Frames(2)}},
      {"Options", "control scheme", {"ControlType"}, {}, {Click("Canvas/Control/Scheme/Next"), Frames(2)}},
      {"Options", "gearbox", {"AutoTransmission"}, tilt, {Click("Canvas/Control/TiltOptions/Gearbox/On"), Frames(2)}},
      {"Options", "reverse", {"AutoRevers"}, tilt, {Click("Canvas/Control/TiltOptions/Reverse/On"), Frames(2)}},
      {"Options", "ghost", {"Ghost"}, {}, {Click("Canvas/Ghost"), Frames(2)}},
      {"Options", "difficulty", {"Difficult"}, {}, {Click("Canvas/Audio/Difficulty/Next"), Frames(2)}},
      {"LanguageMenu", "language", {"LanguageNum", "LanguageName"}, {}, {Click("Canvas/Ru"), Frames(2)}},
      {"Garage", "truck on show", {"CarNum"}, {}, {Click("Canvas/Next"), Frames(2)}},
      {"Garage",
       "truck bought",
       {"CarUnlocked_2", "Coins"},
       {R"({"cmd":"pref.set","key":"Coins","value":5000})", R"({"cmd":"pref.set","key":"CarNum","value":2})",
        R"({"cmd":"pref.flush"})"},
       {Click("Canvas/Unlock"), Frames(2)}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(std::string(c.screen) + ": " + c.what);
    const std::string data = dir_ + "/run" + std::to_string(n);
    std::vector<Json> applied;
    {
      testsupport::DriverProcess game(data);
      // A first run as a player's: the entry scene writes the first-run values, then the menu.
      ASSERT_EQ(game.Ask(R"({"cmd":"load","scene":"Entry"})")["ok"], true);
      ASSERT_EQ(game.Ask(Frames(30))["ok"], true);
      for (const auto& line : c.setup) ASSERT_EQ(game.Ask(line)["ok"], true) << line;
      ASSERT_EQ(game.Ask(R"({"cmd":"load","scene":")" + std::string(c.screen) + R"("})")["ok"], true);
      ASSERT_EQ(game.Ask(Frames(3))["ok"], true);
      std::vector<Json> before;
      for (const auto& key : c.keys) before.push_back(game.Ask(Get(key)));
      for (const auto& line : c.change) ASSERT_EQ(game.Ask(line)["ok"], true) << line;
      for (size_t i = 0; i < c.keys.size(); ++i) {
        applied.push_back(game.Ask(Get(c.keys[i])));
        ASSERT_EQ(applied[i]["exists"], true) << c.keys[i];
        EXPECT_NE(applied[i]["value"], before[i]["value"]) << c.keys[i] << ": the change changed nothing";
      }
      ASSERT_EQ(game.Kill(), 1000 + SIGKILL);
    }
    testsupport::DriverProcess again(data);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      const Json stored = again.Ask(Get(c.keys[i]));
      EXPECT_EQ(stored["exists"], true) << c.keys[i];
      EXPECT_EQ(stored["value"], applied[i]["value"]) << c.keys[i];
    }
    again.Ask(R"({"cmd":"quit"})");
    EXPECT_EQ(again.Wait(), 0);
  }
}

}  // namespace
