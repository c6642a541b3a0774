#pragma once
// The level select: one button per level with its lock and stars, pages of ten sliding with a
// wind-up and an overshoot, the page buttons and the helpers around them, and the scroll-view
// layout that only scrolls to the level played last.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {
class Image;
class ScrollRect;
class Text;
}  // namespace engine::ui
class LevelManager_LevelsGroups;

// One level button. Its label's text in the scene is the level number; with the group name it
// makes the catalogue name of the level and the suffix of its progress key.
class LevelManager_LevelsGroupsButtons : public engine::Behaviour,
                                         public engine::ui::ISelectHandler,
                                         public engine::ui::IDeselectHandler {
 public:
  std::string GroupName;
  engine::Ref<engine::ui::Text> LevelNumTex;
  engine::Ref<engine::ui::Image> Star1;
  engine::Ref<engine::ui::Image> Star2;
  engine::Ref<engine::ui::Image> Star3;
  engine::Ref<engine::ui::Image> Lock;

  std::string LevelNumString;
  int LevelNum = 0;
  int GroupNum = 0;
  std::string m_argument;
  int UnlockedLevel = 0;
  bool Selected = false;
  std::string LevelToLoad;
  // Declared for the scene files; nothing reads them.
  int LevelStars = 0;
  std::string LevelNameString;

#define VARNOK_LEVEL_BUTTONS_STATICS(F, K) K(engine::Ref<LevelManager_LevelsGroups>, m_levelManager_LevelsGroups, nullptr)
  VARNOK_STATIC_FIELDS(VARNOK_LEVEL_BUTTONS_STATICS)

  void OnStart() override;
  void LoadLevel();
  void OnSelect() override;
  void OnDeselect() override;
  void UnlockLevel();

  // False when the button could not be set up (bad group, label or level): it then stays as
  // laid out and loads nothing.
  bool ready() const { return ready_; }
  VARNOK_STATICS_MEMBERS();

 private:
  bool Fail(const std::string& why);
  bool ready_ = false;
};

// The object holding every page side by side; it slides to the current page in the physics step.
class LevelManager_LevelPage : public engine::Behaviour {
 public:
  enum AnimationPage { Vertical = 0, Horizontal = 1 };
  static constexpr float kVerticalStep = 750;
  static constexpr float kHorizontalStep = -1250;

  std::vector<engine::Ref<engine::Object>> Page;
  int _AnimationPage = Vertical;
  int PageChangeSpeed = 5;
  float PageStep = kVerticalStep;
  float AnimOffset = 65;
  int m_levelsOnPage = 10;
  bool AnimationMode = true;
  float TargerRectPosY = 0, CurrentRectPosY = 0, AminRectPosY = 0;
  float TargerRectPosX = 0, CurrentRectPosX = 0, AminRectPosX = 0;
  int CurrentPage = 0, TargerPageNum = 0;
  // Declared for the scene files; nothing reads them.
  std::string GroupName;
  int LevelsCount = 0;
  std::vector<engine::Ref<engine::Object>> Levels;
  float Startpos = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnPhysicsStep() override;

  // The page a level button sits on: 1 for 1..10, 2 for 11..20, ...
  static int PageOfButton(int buttonNum);
  // The page the menu opens at for the stored "LastLevel".
  static int PageOfLastLevel(int lastLevel);

 private:
  // One step of the strip along one axis; returns the new position (the strip is placed there).
  void MoveAlong(int axis, float& targetField, float& currentField, bool overshoot);
};

// The next / previous page buttons' handlers.
class LevelManager_LevelsPageSwithButtons : public engine::Behaviour {
 public:
  void NextPage();
  void PrevPage();
};

// Shows the page buttons only where they lead somewhere, and not while a level button has the focus.
class LevelManager_PagesSwitchButtonDisabler : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> NextButton;
  engine::Ref<engine::Object> PrevButton;
  engine::Ref<engine::Object> Up;    // not used
  engine::Ref<engine::Object> Down;  // not used

  void OnCreate() override;
  void OnTick() override;
};

// The scroll-view layout: scrolls once, when it starts, to about the level played last.
class LM_LevelMenu : public engine::Behaviour {
 public:
  enum ScrollOrientation { vertical = 0, horizontal = 1 };
  engine::Ref<engine::ui::ScrollRect> m_scrollRect;
  int m_levels = 0;
  int m_levelsScrollOffet = 6;
  int m_scrollOrientation = vertical;  // not used

  void OnStart() override;
  // The normalised scroll position for a stored "LastLevel".
  float ScrollValue(int lastLevel) const;
};

// Gives the keyboard and gamepad their first focus on the button of the page the menu opens at
// (the stored "LastLevel"), so the first arrow press does not slide the menu back to page 1.
class LevelMenuFocus : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> eventSystem;  // the object with the scene's EventSystem
  void OnStart() override;
};

// "1 / 2" under the pages: which page is shown, of how many.
class LevelPageIndicator : public engine::Behaviour {
 public:
  void OnTick() override;
};

// A pointing arrow that swings sideways; every arrow shares one swing.
class LevelManager_ArrowAnim : public engine::Behaviour {
 public:
  static constexpr float ButtonOffset = 25;
#define VARNOK_ARROW_ANIM_STATICS(F, K) F(float, postion, 0) F(bool, GoRevers, false)
  VARNOK_STATIC_FIELDS(VARNOK_ARROW_ANIM_STATICS)
  VARNOK_STATICS_MEMBERS();
  float StartPosX = 0;

  void OnStart() override;
  void OnTick() override;
};

// A start hint that goes away for good once it loses the focus.
class LevelManager_DisableStartButton : public engine::Behaviour, public engine::ui::IDeselectHandler {
 public:
  void OnDeselect() override;
};

// Shows the menu's first mode when the scene comes up.
class LevelManager_ModeSelect : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Mode1;
  void OnCreate() override;
};
