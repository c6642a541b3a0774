/*
 * Runs the level menu: buttons that show stars and locks and start levels, a strip of pages that
 * slides, and helpers for page arrows, scrolling and focus. The strip and its controls share the
 * statics of LevelManager_GS instead of holding references to each other. Page buttons change the
 * page there and level buttons the selected number; the strip reads both in its physics step and
 * moves towards the page. LevelManager_MaxPages is one more than the number of pages, so valid
 * pages run from 1 to MaxPages - 1. Unlocks and stars come from the stored preferences.
 */
#include "game/levels/level_menu.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

using GS = LevelManager_GS;
using Buttons = LevelManager_LevelsGroupsButtons;

VARNOK_COMPONENT(LevelManager_LevelsGroupsButtons, engine::Behaviour) {
  t.Field("GroupName", &Buttons::GroupName)
      .Field("LevelNumTex", &Buttons::LevelNumTex)
      .Field("Star1", &Buttons::Star1)
      .Field("Star2", &Buttons::Star2)
      .Field("Star3", &Buttons::Star3)
      .Field("Lock", &Buttons::Lock)
      .Field("LevelNumString", &Buttons::LevelNumString)
      .Field("LevelNum", &Buttons::LevelNum)
      .Field("GroupNum", &Buttons::GroupNum)
      .Field("m_argument", &Buttons::m_argument)
      .Field("UnlockedLevel", &Buttons::UnlockedLevel)
      .Field("Selected", &Buttons::Selected)
      .Field("LevelToLoad", &Buttons::LevelToLoad)
      .Field("LevelStars", &Buttons::LevelStars)
      .Field("LevelNameString", &Buttons::LevelNameString);
  t.Handler("LoadLevel", &Buttons::LoadLevel).Handler("UnlockLevel", &Buttons::UnlockLevel);
}
VARNOK_STATICS_FROM_LIST(LevelManager_LevelsGroupsButtons, VARNOK_LEVEL_BUTTONS_STATICS)

VARNOK_COMPONENT(LevelManager_LevelPage, engine::Behaviour) {
  using P = LevelManager_LevelPage;
  t.Field("Page", &P::Page)
      .Field("_AnimationPage", &P::_AnimationPage)
      .Field("PageChangeSpeed", &P::PageChangeSpeed)
      .Field("PageStep", &P::PageStep)
      .Field("AnimOffset", &P::AnimOffset)
      .Field("m_levelsOnPage", &P::m_levelsOnPage)
      .Field("AnimationMode", &P::AnimationMode)
      .Field("TargerRectPosY", &P::TargerRectPosY)
      .Field("CurrentRectPosY", &P::CurrentRectPosY)
      .Field("AminRectPosY", &P::AminRectPosY)
      .Field("TargerRectPosX", &P::TargerRectPosX)
      .Field("CurrentRectPosX", &P::CurrentRectPosX)
      .Field("AminRectPosX", &P::AminRectPosX)
      .Field("CurrentPage", &P::CurrentPage)
      .Field("TargerPageNum", &P::TargerPageNum)
      .Field("GroupName", &P::GroupName)
      .Field("LevelsCount", &P::LevelsCount)
      .Field("Levels", &P::Levels)
      .Field("Startpos", &P::Startpos);
}

VARNOK_COMPONENT(LevelManager_LevelsPageSwithButtons, engine::Behaviour) {
  t.Handler("NextPage", &LevelManager_LevelsPageSwithButtons::NextPage)
      .Handler("PrevPage", &LevelManager_LevelsPageSwithButtons::PrevPage);
}

VARNOK_COMPONENT(LevelManager_PagesSwitchButtonDisabler, engine::Behaviour) {
  using D = LevelManager_PagesSwitchButtonDisabler;
  t.Field("NextButton", &D::NextButton).Field("PrevButton", &D::PrevButton).Field("Up", &D::Up).Field("Down", &D::Down);
}

VARNOK_COMPONENT(LM_LevelMenu, engine::Behaviour) {
  t.Field("m_scrollRect", &LM_LevelMenu::m_scrollRect)
      .Field("m_levels", &LM_LevelMenu::m_levels)
      .Field("m_levelsScrollOffet", &LM_LevelMenu::m_levelsScrollOffet)
      .Field("m_scrollOrientation", &LM_LevelMenu::m_scrollOrientation);
}

VARNOK_COMPONENT(LevelManager_ArrowAnim, engine::Behaviour) {
  t.Field("StartPosX", &LevelManager_ArrowAnim::StartPosX);
}
VARNOK_STATICS_FROM_LIST(LevelManager_ArrowAnim, VARNOK_ARROW_ANIM_STATICS)

VARNOK_COMPONENT(LevelPageIndicator, engine::Behaviour) {}
VARNOK_COMPONENT(LevelMenuFocus, engine::Behaviour) { t.Field("eventSystem", &LevelMenuFocus::eventSystem); }

VARNOK_COMPONENT(LevelManager_DisableStartButton, engine::Behaviour) {}

VARNOK_COMPONENT(LevelManager_ModeSelect, engine::Behaviour) { t.Field("Mode1", &LevelManager_ModeSelect::Mode1); }

namespace {

// The whole text as a decimal number; false for anything else ("", "7a", " 7").
bool ParseInt(const std::string& text, int& out) {
  // from_chars skips no spaces and takes a minus sign, so "-3" parses and callers check the range
  // themselves. For "7a" it has already written 7 to out when false is returned, so out is usable
  // only after true.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

const engine::Color kStarYellow{1.0f, 0.92f, 0.016f, 1.0f};

}  // namespace

// ---- level buttons -----------------------------------------------------------------------------

bool Buttons::Fail(const std::string& why) {
  engine::Log::Write("LevelManager_LevelsGroupsButtons " + object().Path() + ": " + why +
                     "; the button stays as laid out");
  return false;
}

void Buttons::OnStart() {
  if (!m_levelManager_LevelsGroups)
    m_levelManager_LevelsGroups = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  if (!m_levelManager_LevelsGroups) return void(Fail("no level catalogue"));
  if (!ParseInt(LevelManager_Functions::GroupNumFind(GroupName), GroupNum))
    return void(Fail("no catalogue group is named \"" + GroupName + "\""));
  if (!LevelNumTex) return void(Fail("no LevelNumTex label"));
  // The label is the source of the level number, so it has to be read before a locked level blanks
  // it further down.
  LevelNumString = LevelNumTex->text;
  if (!ParseInt(LevelNumString, LevelNum) || LevelNum < 1)
    return void(Fail("the label \"" + LevelNumString + "\" is not a level number"));
  LevelToLoad = GroupName + LevelNumString;
  const auto& groups = m_levelManager_LevelsGroups->Groups;
  const LevelManager_LevelsGroups::Object_* entry =
      m_levelManager_LevelsGroups->GetObjectFromGroup(GroupName, LevelNum);
  if (!entry || GroupNum < 0 || GroupNum >= static_cast<int>(groups.size()) ||
      LevelNum > static_cast<int>(groups[static_cast<size_t>(GroupNum)].SceneObject_.size()))
    return void(Fail("group \"" + GroupName + "\" has no level " + LevelNumString));
  m_argument = entry->Argument;

  const std::string key = std::string(SaveKeys::kUnlockedPrefix) + LevelToLoad;
  // The presence of the key means unlocked and its value is the star count. A level the catalogue
  // opens gets the key with 0 only when it has none, so stars already earned are not wiped.
  if (groups[static_cast<size_t>(GroupNum)].SceneObject_[static_cast<size_t>(LevelNum - 1)].UnLocked &&
      !engine::Prefs::HasKey(key))
    engine::Prefs::SetInt(key, 0);

  auto* button = object().GetComponent<engine::ui::Button>();
  const bool unlocked = engine::Prefs::HasKey(key);
  if (button) button->interactable = unlocked;
  if (Lock) Lock->object().SetActive(!unlocked);
  if (!unlocked) LevelNumTex->text = " ";

  // A stored 2 colours Star1 and Star2, as 2 >= 1 and 2 >= 2 hold but 2 >= 3 does not. Stars not
  // earned keep the colour they were laid out with.
  UnlockedLevel = engine::Prefs::GetInt(key, 0);
  engine::ui::Image* stars[] = {Star1, Star2, Star3};
  for (int i = 0; i < 3; ++i)
    if (UnlockedLevel >= i + 1 && stars[i]) stars[i]->color = kStarYellow;
  ready_ = true;
}

void Buttons::LoadLevel() {
  if (!ready_) {
    engine::Log::Write("LevelManager_LevelsGroupsButtons " + object().Path() + ": not set up, so it loads nothing");
    return;
  }
  // The level picked or played before this click.
  SaveData::SetLastLevel(GS::LevelManager_LevelNum);
  // Filled in before the load so the statics describe the chosen level by the time it begins.
  // LevelManager_LevelNum must change only after SetLastLevel above has read the previous number.
  GS::LevelManager_Argument = m_argument;
  GS::LevelManager_LevelNum = LevelNum;
  GS::LevelManager_GroupName = GroupName;
  LevelManager_Functions::LoadLevel(LevelToLoad);
}

void Buttons::OnSelect() {
  Selected = true;
  GS::LevelManager_SelectedButton = LevelNum;
}

// LevelManager_SelectedButton keeps its number here; the page buttons or a new strip set it back
// to 0.
void Buttons::OnDeselect() { Selected = false; }

// Adds the key only when absent, so calling this on a played level keeps its stars. The lock and
// the button's state are not refreshed, as OnStart alone sets them.
void Buttons::UnlockLevel() {
  const std::string key = std::string(SaveKeys::kUnlockedPrefix) + LevelToLoad;
  if (!engine::Prefs::HasKey(key)) engine::Prefs::SetInt(key, 0);
}

// ---- the page strip ----------------------------------------------------------------------------

int LevelManager_LevelPage::PageOfButton(int buttonNum) {
  // Ten buttons make a page: 10 stays on page 1, 11 becomes 1 on page 2 and 25 becomes 5 on page
  // 3. Numbers of 0 or below give page 1.
  int page = 1;
  while (buttonNum > 10) {
    buttonNum -= 10;
    ++page;
  }
  return page;
}

int LevelManager_LevelPage::PageOfLastLevel(int lastLevel) {
  // The 0.01 keeps a full ten on its own page: 10 gives 0.99, cut to 0, so page 1, while 11 gives
  // 1.09 and page 2. For 0 the -0.01 is cut to 0 as well, which is page 1.
  return static_cast<int>(static_cast<float>(lastLevel) / 10.0f - 0.01f) + 1;
}

void LevelManager_LevelPage::OnCreate() {
  GS::LevelManager_SelectedButton = 0;
  GS::LevelManager_Page = 1;
  GS::LevelManager_MaxPages = static_cast<int>(Page.size()) + 1;
  GS::LevelManager_SpeedPageSpeed = PageChangeSpeed;
  GS::LevelManager_OverMoveBool = false;
  // The strip moves a set distance per physics step, not per second, so the length of the step
  // decides how fast the pages slide.
  engine::Time::fixedDeltaTime = 0.02f;
  const engine::Vec3& local = object().transform().localPosition();
  // PageStep is overwritten for either direction, so a value set in the data has no effect.
  // AnimationMode true stands for vertical and picks the axis in OnPhysicsStep.
  if (_AnimationPage == Horizontal) {
    PageStep = kHorizontalStep;
    CurrentRectPosX = TargerRectPosX = local.x;
    AnimationMode = false;
  } else {
    PageStep = kVerticalStep;
    CurrentRectPosY = TargerRectPosY = local.y;
    AnimationMode = true;
  }
}

void LevelManager_LevelPage::OnStart() {
  // The menu opens by sliding to the page of the level played last.
  GS::LevelManager_Page = PageOfLastLevel(SaveData::LastLevel());
  GS::LevelManager_SpeedPageSpeed = 25;
  GS::LevelManager_OverMoveBool = true;
}

// Moves the strip one step along x (axis 0) or y (axis 1). The speed grows by 1 per step while the
// strip is more than half a page away and shrinks by 1, down to 2, when nearer. Starting at -10
// from further than half a page, it first backs off 10 + 9 + ... + 1 = 55 units before it turns
// round.
void LevelManager_LevelPage::MoveAlong(int axis, float& targetField, float& currentField, bool overshoot) {
  engine::Transform& t = object().transform();
  float& anim = axis == 1 ? AminRectPosY : AminRectPosX;
  const float target = PageStep * static_cast<float>(GS::LevelManager_Page - 1) + anim;
  targetField = target;
  float pos = axis == 1 ? t.localPosition().y : t.localPosition().x;
  if (!GS::LevelManager_OverMoveBool) GS::LevelManager_SpeedPageSpeed = 5;
  if (overshoot) {
    // Takes effect in the next step's target: the strip swings past the page and comes back.
    anim = (pos < target && GS::LevelManager_OverMoveBool) ? AnimOffset : 0;
    if (pos > target && GS::LevelManager_OverMoveBool) anim = -AnimOffset;
  }
  if (pos == target) return;
  // The other two coordinates are written as 0, so the strip has to be laid out at 0 on them.
  auto place = [&](float v) { t.SetLocalPosition(axis == 1 ? engine::Vec3(0, v, 0) : engine::Vec3(v, 0, 0)); };
  if (pos > target) {
    pos -= static_cast<float>(GS::LevelManager_SpeedPageSpeed);
    place(pos);
  }
  // Both tests can run in one step. From 3 above the target at speed 5, the first goes to 2 below
  // and this one back to 3 above, so the strip rests there instead of swinging round the page.
  if (pos < target) {
    pos += static_cast<float>(GS::LevelManager_SpeedPageSpeed);
    place(pos);
  }
  // Within 10 units counts as arrived. Clearing the flag ends the swing and fixes the speed at 5
  // from the next step on.
  if (std::fabs(pos - target) < 10) {
    currentField = target;
    GS::LevelManager_OverMoveBool = false;
  }
  // Half a page's distance, whichever way the strip runs: against the signed step the horizontal
  // strip (a negative step) would speed up for ever and stall short of its page, going back and
  // forth by its whole speed without ever coming within reach.
  if (std::fabs(target - pos) > std::fabs(PageStep) * 0.5f) GS::LevelManager_SpeedPageSpeed += 1;
  else if (GS::LevelManager_SpeedPageSpeed > 2) GS::LevelManager_SpeedPageSpeed -= 1;
}

void LevelManager_LevelPage::OnPhysicsStep() {
  PageChangeSpeed = GS::LevelManager_SpeedPageSpeed;
  CurrentPage = GS::LevelManager_Page;
  if (AnimationMode) MoveAlong(1, TargerRectPosY, CurrentRectPosY, true);
  else MoveAlong(0, TargerRectPosX, CurrentRectPosX, false);

  // A level button that took the focus from the keyboard or a gamepad brings its page along.
  if (GS::LevelManager_MaxPages >= 2 && GS::LevelManager_SelectedButton != 0) {
    const int page = PageOfButton(GS::LevelManager_SelectedButton);
    // With three pages LevelManager_MaxPages is 4: button 25 gives page 3 and is followed, button
    // 35 gives page 4 and is ignored.
    if (page >= GS::LevelManager_MaxPages) return;
    TargerPageNum = page;
    // Only a change of page restarts the slide; resetting the speed in each step would keep the
    // strip backing away.
    if (page != GS::LevelManager_Page) {
      GS::LevelManager_Page = page;
      GS::LevelManager_SpeedPageSpeed = -10;  // the wind-up: away from the new page first
      GS::LevelManager_OverMoveBool = true;
    }
  }
}

// ---- page buttons ------------------------------------------------------------------------------

void LevelManager_LevelsPageSwithButtons::NextPage() {
  GS::LevelManager_Page += 1;
  GS::LevelManager_SpeedPageSpeed = -10;
  GS::LevelManager_OverMoveBool = true;
  // Without this the next physics step would pull the strip back to the page of the button
  // selected last.
  GS::LevelManager_SelectedButton = 0;
  // With three pages the step from 3 gives 4, which is above 3 and wraps to 1.
  if (GS::LevelManager_Page > GS::LevelManager_MaxPages - 1) GS::LevelManager_Page = 1;
}

void LevelManager_LevelsPageSwithButtons::PrevPage() {
  GS::LevelManager_Page -= 1;
  GS::LevelManager_SpeedPageSpeed = -10;
  GS::LevelManager_OverMoveBool = true;
  GS::LevelManager_SelectedButton = 0;
  if (GS::LevelManager_Page <= 0) GS::LevelManager_Page = GS::LevelManager_MaxPages - 1;
}

void LevelManager_PagesSwitchButtonDisabler::OnCreate() { engine::Time::timeScale = 1; }

void LevelManager_PagesSwitchButtonDisabler::OnTick() {
  bool showPrev = GS::LevelManager_Page != 1;
  bool showNext = GS::LevelManager_MaxPages != GS::LevelManager_Page + 1;
  if (GS::LevelManager_SelectedButton > 1) showPrev = showNext = false;
  if (PrevButton) PrevButton->SetActive(showPrev);
  if (NextButton) NextButton->SetActive(showNext);
}

// ---- scroll-view layout ------------------------------------------------------------------------

float LM_LevelMenu::ScrollValue(int lastLevel) const {
  // With m_levels 30 and an offset of 5, level 15 gives 10 / 30 = 0.333 and, with a fifth added,
  // 0.4; level 5 gives 0 and level 30 about 1. m_levels must not be 0, which OnStart checks.
  const float x = static_cast<float>(lastLevel - m_levelsScrollOffet) / static_cast<float>(m_levels);
  return std::clamp(x + 0.2f * x, 0.0f, 1.0f);
}

void LM_LevelMenu::OnStart() {
  if (!m_scrollRect) return;
  // No level count would make the position NaN, which the scroll view cannot show.
  if (m_levels <= 0) {
    engine::Log::Write("LM_LevelMenu " + object().Path() + ": m_levels is " + std::to_string(m_levels) +
                       ", so there is no position to scroll to");
    return;
  }
  const float value = ScrollValue(SaveData::LastLevel());
  // The view follows its scrollbar, and the bar follows the view on the next update: set both, or
  // a value the bar already has would be taken back from where the view stands.
  if (m_scrollRect->verticalScrollbar) {
    m_scrollRect->verticalScrollbar->SetValue(value);
    m_scrollRect->SetVerticalNormalizedPosition(value);
  }
  m_scrollRect->SetHorizontalNormalizedPosition(value);
}

void LevelMenuFocus::OnStart() {
  auto* events = eventSystem ? eventSystem->GetComponent<engine::ui::EventSystem>() : nullptr;
  if (!events) return;
  const int wanted = std::max(1, SaveData::LastLevel());
  // Whether the buttons have started is not fixed: read the number from the label, which a
  // button blanks only when its level is locked (and a locked level takes no focus anyway).
  for (Buttons* b : object().world().FindObjectsOfType<Buttons>()) {
    int num = 0;
    // The first button with that number wins, whatever its group. With no match the event system
    // keeps the firstSelected it had.
    if (b->LevelNumTex && ParseInt(b->LevelNumTex->text, num) && num == wanted) {
      events->firstSelected = &b->object();
      return;
    }
  }
}

void LevelPageIndicator::OnTick() {
  auto* label = object().GetComponent<engine::ui::Text>();
  const int pages = GS::LevelManager_MaxPages - 1;
  if (!label || pages < 1) return;
  const int page = std::clamp(GS::LevelManager_Page, 1, pages);
  std::string text = std::to_string(page) + " / " + std::to_string(pages);
  if (label->text != text) label->text = std::move(text);
}

// ---- helpers -----------------------------------------------------------------------------------

void LevelManager_ArrowAnim::OnStart() {
  StartPosX = object().transform().localPosition().x;
  GoRevers = false;
}

void LevelManager_ArrowAnim::OnTick() {
  if (postion < 0) GoRevers = false;
  if (postion > ButtonOffset) GoRevers = true;
  // Moves one unit per tick and turns only after passing a limit: with ButtonOffset 10, 10 still
  // goes to 11 before coming back, and 0 goes to -1.
  postion += GoRevers ? -1.0f : 1.0f;
  engine::Transform& t = object().transform();
  t.SetLocalPosition(engine::Vec3(StartPosX + postion, t.localPosition().y, t.localPosition().z));
}

// The object is gone for good once it loses the focus; it is not merely switched off.
void LevelManager_DisableStartButton::OnDeselect() { object().world().Destroy(&object()); }

void LevelManager_ModeSelect::OnCreate() {
  if (Mode1) Mode1->SetActive(true);
}
