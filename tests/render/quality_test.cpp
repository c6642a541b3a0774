/*
 * Checks the quality presets and the static settings they fill in. Choosing a level copies a
 * preset's values into QualitySettings, where they can then be changed one by one, and
 * SunShadowMode combines them with a light's own settings. Since that state is static and shared
 * by the whole process, the fixture resets it around each test. Tests either use the shipped
 * presets or replace them through LoadPresets, which must leave the old ones in place when it
 * fails.
 */
#include <gtest/gtest.h>

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/render/light.h"
#include "engine/render/quality_settings.h"

namespace {

using engine::QualitySettings;
using engine::ShadowQuality;
using engine::ShadowResolution;

class Quality : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* assets = std::getenv("VARNOK_ASSETS")) engine::Assets::SetRoot(assets);
    // The asset root is set before the reset, so anything loaded from then on is looked up under
    // it.
    QualitySettings::ResetStatics();
  }
  // The statics outlive the fixture, so without this a preset list or shadow distance set here
  // would carry over into later tests.
  void TearDown() override { QualitySettings::ResetStatics(); }
};

TEST_F(Quality, ShippedPresetsLoadAndTheDefaultOneIsInForce) {
  const auto names = QualitySettings::names();
  ASSERT_GE(names.size(), 4u) << "effects switch on above preset 2, so there must be more than three";
  EXPECT_EQ(QualitySettings::presets()[0].shadows, ShadowQuality::Disable) << "preset 0 is the no-shadows choice";
  EXPECT_NE(QualitySettings::presets()[1].shadows, ShadowQuality::Disable) << "preset 1 is the shadows choice";
  const int level = QualitySettings::GetQualityLevel();
  // The level is used as an index on the next line, so a negative one has to stop the test.
  ASSERT_GE(level, 0);
  EXPECT_EQ(QualitySettings::shadowDistance, QualitySettings::presets()[level].shadowDistance);
}

TEST_F(Quality, ChoosingAPresetAppliesItsValuesAndClampsTheIndex) {
  const auto& presets = QualitySettings::presets();
  const int last = static_cast<int>(presets.size()) - 1;
  struct Case {
    // Requests outside the range go to the nearest end: -3 gives 0, and last + 5 gives last.
    int asked, got;
  } cases[] = {{0, 0}, {1, 1}, {last, last}, {-3, 0}, {last + 5, last}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    QualitySettings::SetQualityLevel(c.asked == 0 ? 1 : 0);  // from elsewhere, so the change applies
    QualitySettings::SetQualityLevel(c.asked);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.got);
    EXPECT_EQ(QualitySettings::shadows, presets[c.got].shadows);
    EXPECT_EQ(QualitySettings::shadowResolution, presets[c.got].shadowResolution);
    EXPECT_EQ(QualitySettings::shadowDistance, presets[c.got].shadowDistance);
    EXPECT_EQ(QualitySettings::masterTextureLimit, presets[c.got].masterTextureLimit);
  }
}

TEST_F(Quality, SettingTheLevelInForceKeepsValuesSetSince) {
  // The settings screen sets the preset and the shadow distance on every tick.
  QualitySettings::SetQualityLevel(1);
  // Changed by hand after the preset was applied. Setting level 1 again must do nothing, or a
  // screen repeating both calls would keep undoing the player's distance; moving to level 0 does
  // overwrite it.
  QualitySettings::shadowDistance = 100;
  QualitySettings::SetQualityLevel(1);
  EXPECT_EQ(QualitySettings::shadowDistance, 100);
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::shadowDistance, QualitySettings::presets()[0].shadowDistance);
}

TEST_F(Quality, BadPresetDocumentsAreRefusedWithThePlaceAndChangeNothing) {
  // `where` is the part of the message that leads to the fault. Preset positions count from 0, so
  // a bad second entry is reported as presets[1]. In the last case the default, 4, points past a
  // list of one.
  struct Case {
    const char* doc;
    const char* where;
  } cases[] = {
      {R"({"presets": []})", "at least one"},
      {R"({"presets": [{"name": "A", "shadows": "Sometimes"}]})", "presets[0].shadows"},
      {R"({"presets": [{"name": "A"}, {"shadowDistance": -5}]})", "presets[1].shadowDistance"},
      {R"({"presets": [{"name": "A", "bloom": true}]})", "bloom"},
      {R"({"default": 4, "presets": [{"name": "A"}]})", "default"},
  };
  const auto before = QualitySettings::names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    std::string error;
    EXPECT_FALSE(QualitySettings::LoadPresets(engine::Json::parse(c.doc), error));
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    // Compared after each refusal, so a document whose first preset is good and second is bad must
    // not leave the first one behind.
    EXPECT_EQ(QualitySettings::names(), before);
  }
}

TEST_F(Quality, PresetsGivenByHandAreUsedAsWritten) {
  std::string error;
  ASSERT_TRUE(QualitySettings::LoadPresets(engine::Json::parse(R"({"default": 1, "presets": [
      {"name": "Off", "shadows": "Disable", "shadowDistance": 0},
      {"name": "On", "shadows": "HardOnly", "shadowResolution": "High", "shadowDistance": 55, "masterTextureLimit": 1}]})"),
                                           error))
      << error;
  QualitySettings::SetQualityLevel(1);
  EXPECT_EQ(QualitySettings::shadows, ShadowQuality::HardOnly);
  EXPECT_EQ(QualitySettings::shadowResolution, ShadowResolution::High);
  EXPECT_EQ(QualitySettings::shadowDistance, 55);
  EXPECT_EQ(QualitySettings::masterTextureLimit, 1);
  // The size is looked up from the argument, so these two hold although the preset in force asks
  // for High.
  EXPECT_EQ(QualitySettings::ShadowMapSize(ShadowResolution::Low), 512);
  EXPECT_EQ(QualitySettings::ShadowMapSize(ShadowResolution::VeryHigh), 4096);
}

TEST_F(Quality, SunShadowsFollowTheLightAndTheSettings) {
  using engine::LightShadows;
  using engine::ShadowMode;
  // The weaker side wins: soft shadows need both a soft light and the All setting, and HardOnly
  // turns a soft light's shadows hard. A zero distance or a zero intensity switches them off
  // whatever the rest says.
  struct Case {
    LightShadows light;
    ShadowQuality quality;
    float distance;
    float intensity;
    ShadowMode mode;
  } cases[] = {
      {LightShadows::Soft, ShadowQuality::All, 50, 1, ShadowMode::Soft},
      {LightShadows::Soft, ShadowQuality::HardOnly, 50, 1, ShadowMode::Hard},
      {LightShadows::Hard, ShadowQuality::All, 50, 1, ShadowMode::Hard},
      {LightShadows::Soft, ShadowQuality::Disable, 50, 1, ShadowMode::Off},
      {LightShadows::None, ShadowQuality::All, 50, 1, ShadowMode::Off},
      {LightShadows::Soft, ShadowQuality::All, 0, 1, ShadowMode::Off},   // "0m" draws no shadows
      {LightShadows::Soft, ShadowQuality::All, 50, 0, ShadowMode::Off},  // a sun set at night
  };
  // One light serves all the cases, which works because each case sets all four inputs again.
  engine::Light sun;
  for (const auto& c : cases) {
    sun.shadows = c.light;
    sun.intensity = c.intensity;
    QualitySettings::shadows = c.quality;
    QualitySettings::shadowDistance = c.distance;
    EXPECT_EQ(engine::SunShadowMode(&sun), c.mode);
  }
  // A scene may have no sun at all; a null light means no shadows.
  EXPECT_EQ(engine::SunShadowMode(nullptr), ShadowMode::Off);
}

}  // namespace
