#pragma once
// Moving between scenes: the menu buttons' entry points, and the loading scene's components that
// load the target in the background under a progress bar.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/gui.h"

namespace engine {
class AsyncOperation;
}

// Handlers for menu buttons; each goes through the level catalogue, so a catalogue entry of the
// same name is followed.
class LevelManager_LoadLevelFromFunction : public engine::Behaviour {
 public:
  static constexpr const char* kMainMenu = "MainMenu";
  static constexpr const char* kGarage = "Garage";
  static constexpr const char* kDifficult = "Difficult";
  static constexpr const char* kLevelManager = "LevelManager";
  static constexpr const char* kLanguageMenu = "LanguageMenu";
  static constexpr const char* kOptions = "Options";

  void _1_LoadMainMenu();
  void _2_LoadGarage();
  // The difficulty choice until one has been made, the level select afterwards.
  void _3_LoadDifficult();
  void _4_LoadLevelManager();
  void _5_LoadLanguageMenu();
  void _6_LoadOption();
  // Reloads the scene now loaded by its build index, at once, not through the loading scene.
  void _Restart();
};

// The loading scene's loader: loads in the background what the level request its scene was loaded
// with names, and draws the progress bar in the GUI pass. The variants below only pick another
// target.
class LoadScene : public engine::Behaviour {
 public:
  engine::ui::GuiStyle Main;            // the full-screen background box
  engine::ui::GuiStyle BackGround;      // the filled part of the bar
  engine::ui::GuiStyle BackGroundLine;  // the bar's track
  float ypos = 80;                      // top of the bar, percent of the screen height
  float yheight = 3;                    // height of the bar, percent of the screen height
  float p = 0;                          // load progress, percent
  int Loadingbar = 0;                   // p rounded, halves to even

  void OnStart() override;
  void OnGui() override;

  // Sets p and Loadingbar from a load's progress (0..1).
  void ShowProgress(float progress);
  // The three boxes of the bar on a W x H screen: background, track, fill.
  struct Boxes {
    engine::ui::GuiRect main, track, fill;
  };
  Boxes BarBoxes(int W, int H) const;
  // Width of the fill on a screen W pixels wide: whole pixels, truncated.
  static int FillWidth(int W, int Loadingbar);

 protected:
  // The scene to load; empty when there is none to name.
  virtual std::string TargetName() const;

 private:
  engine::Routine Load();
  // Sends the player back to the main menu after a target that cannot be loaded.
  void GiveUp(const std::string& target, const std::string& why);
  std::shared_ptr<engine::AsyncOperation> op_;
};

// Loads the scene with build index LevelNum.
class LoadSceneByNum : public LoadScene {
 public:
  int LevelNum = 0;

 protected:
  std::string TargetName() const override;
};

// Loads the garage, which the build keeps at index 7.
class LoadSceneGarage : public LoadScene {
 public:
  static constexpr int kGarageBuildIndex = 7;

 protected:
  std::string TargetName() const override;
};
