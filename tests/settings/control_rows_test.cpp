// The control rows of the settings screen: the scheme switch with its name, the tilt scheme's
// gearbox and reverse options, and the sensitivity offered only where it steers.
#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/ui/selectable.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/vehicle/control_schemes.h"
#include "options_fixture.h"

namespace {

using engine::Prefs;

// Shown asks whether an object and its parents are active, so a row hidden through its parent
// counts as hidden too. Paths are relative to the control section of the screen.
class ControlRows : public settingstest::OptionsScreen {
 protected:
  bool Shown(const std::string& path) { return Find("Canvas/Control/" + path).activeInHierarchy(); }
  // The frame after the click gives the rows time to react before a test looks at them.
  void Press(const std::string& path) {
    Get<engine::ui::Button>("Canvas/Control/" + path).Click();
    Frame();
  }
};

// Pressing Next at the end of each pass leads to the next case, so the order of the cases is the
// order of the switch: 1, 2, 3 and round to 1. Reordering them would break the test.
TEST_F(ControlRows, EachSchemeShowsItsNameAndTheOptionsThatApplyToIt) {
  struct Case {
    int scheme;
    const char* name;
    bool tiltOptions, sensitivity;
  };
  Prefs::SetInt(SaveKeys::kControlType, 1);
  LoadOptions();
  Frame();
  for (const Case& c : {Case{1, "Buttons", false, false}, Case{2, "TiltOptions/TiltName", true, true},
                        Case{3, "SteeringWheel", false, true}, Case{1, "Buttons", false, false}}) {
    SCOPED_TRACE(c.scheme);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::kControlType), c.scheme);
    for (const char* name : {"Scheme/Value/Buttons", "TiltOptions/TiltName", "Scheme/Value/SteeringWheel"}) {
      // Of the three labels, one contains the case's name; for it `path` is filled and the label
      // must show, and for the other two it stays empty and they must be hidden.
      const std::string path = std::string(name).find(c.name) != std::string::npos ? name : "";
      EXPECT_EQ(Shown(name), !path.empty()) << name;
    }
    EXPECT_EQ(Shown("TiltOptions/Gearbox"), c.tiltOptions);
    EXPECT_EQ(Shown("Sensitivity/Slider"), c.sensitivity);
    EXPECT_EQ(Shown("Sensitivity/Caption"), c.sensitivity) << "no heading over a missing slider";
    Press("Scheme/Next");
    Frame();
  }
  // The fourth press in the loop moved on from scheme 1, hence 2. The two presses of Prev then go
  // to 1 and, wrapping round, to 3.
  EXPECT_EQ(GameSystem::ControlType, 2) << "the switch copies the scheme into the session";
  Press("Scheme/Prev");
  Press("Scheme/Prev");
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kControlType), 3) << "from the buttons back to the wheel";
}

// Removes the key instead of storing 1, because the screen must choose a name even when there is
// no number to match.
TEST_F(ControlRows, WithNoSchemeStoredTheScreenNamesTheButtonsTheGameDrivesBy) {
  Prefs::DeleteKey(SaveKeys::kControlType);
  LoadOptions();
  Frame(2);
  EXPECT_TRUE(Shown("Scheme/Value/Buttons"));
  EXPECT_FALSE(Shown("Scheme/Value/SteeringWheel")) << "one name, not two on top of each other";
  EXPECT_FALSE(Shown("TiltOptions/TiltName"));
  EXPECT_FALSE(Shown("Sensitivity/Slider"));
}

// For both options 1 is automatic and shows the "On" button, and 0 shows "Off". A press acts on
// the button that is visible, so the path to press changes with the state.
TEST_F(ControlRows, TheTiltSchemesGearboxAndReverseSwitchAndShowTheirState) {
  Prefs::SetInt(SaveKeys::kControlType, 2);
  Prefs::SetInt(SaveKeys::kAutoTransmission, 1);
  Prefs::SetInt(SaveKeys::kAutoRevers, 1);
  LoadOptions();
  Frame(2);
  EXPECT_TRUE(Shown("TiltOptions/Gearbox/On"));
  EXPECT_FALSE(Shown("TiltOptions/Gearbox/Off"));
  EXPECT_TRUE(Shown("TiltOptions/Gearbox/On/AutoMark"));
  Press("TiltOptions/Gearbox/On");
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kAutoTransmission), 0);
  EXPECT_EQ(GameSystem::AutoTransmission, 0);
  EXPECT_TRUE(Shown("TiltOptions/Gearbox/Off"));
  EXPECT_FALSE(Shown("TiltOptions/Gearbox/On/AutoMark")) << "the automatic mark goes with the automatic choice";
  Press("TiltOptions/Reverse/On");
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kAutoRevers), 0);
  Press("TiltOptions/Reverse/Off");
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kAutoRevers), 1);
  // Leaving the tilt scheme puts both options back to automatic.
  Press("Scheme/Next");
  Frame();
  // The gearbox was still at 0 from the press above, so its return to 1 comes from leaving the
  // scheme.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kAutoTransmission), 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kAutoRevers), 1);
}

}  // namespace
