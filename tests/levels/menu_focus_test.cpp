// Every menu screen, in each language, as a keyboard or pad player meets it: the element an arrow
// press lands on shows it, in a tint apart from its normal and pressed ones, and no two elements
// that take a press share a piece of the screen (the promotion window of the main menu included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/monetization/cross_promo.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

namespace {

using engine::Color;
using engine::ui::Selectable;

struct Language {
  const char* code;
  int num;
};
constexpr Language kLanguages[] = {{"en", 1}, {"zh", 7}, {"ru", 10}, {"uk", 11}};

float Apart(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}
Color Scaled(const Color& c, float m) { return {c.r * m, c.g * m, c.b * m, c.a * m}; }

struct ScreenBox {
  float x0, y0, x1, y1;
};
ScreenBox BoxOf(const engine::ui::RectTransform& rt) {
  const auto corners = rt.GetScreenCorners();
  ScreenBox b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const engine::Vec2& c : corners) {
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

class MenuScreens : public MenuSceneTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    MenuSceneTest::SetUp();
  }
  void OpenIn(const Language& l) {
    engine::Prefs::SetString(SaveKeys::kLanguageName, l.code);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, l.num);
    engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    world().RunFrames(3);
  }
  Selectable* Focused() {
    engine::Object* o = world().GetSystem<engine::ui::UiSystem>()->selected();
    return o ? o->GetComponent<Selectable>() : nullptr;
  }
  static engine::ui::Graphic* GraphicOf(Selectable& s) {
    return s.targetGraphic ? s.targetGraphic.get() : s.object().GetComponent<engine::ui::Graphic>();
  }
  // Every element a press can reach now.
  std::vector<Selectable*> Pressable() {
    std::vector<Selectable*> out;
    for (Selectable* s : Selectable::all())
      if (s->object().activeInHierarchy() && s->IsInteractable() && s->object().GetComponent<engine::ui::RectTransform>())
        out.push_back(s);
    return out;
  }
};

class MenuFocus : public MenuScreens {};
class MenuLayout : public MenuScreens {};

TEST_P(MenuFocus, EachArrowPressShowsWhereTheFocusIsInEachLanguage) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    OpenIn(l);
    // The moves a player tries first, down a column and across to the next.
    for (const char* key : {"down", "down", "right", "up", "left", "down"}) {
      Key(key);
      world().RunFrames(12);  // the tint's fade
      Selectable* s = Focused();
      ASSERT_NE(s, nullptr) << "after " << key << " nothing has the focus";
      SCOPED_TRACE(s->object().Path());
      engine::ui::Graphic* g = GraphicOf(*s);
      ASSERT_NE(g, nullptr);
      ASSERT_EQ(s->transition, Selectable::ColorTint) << "a focus that changes nothing on screen";
      EXPECT_GT(Apart(g->tint, Scaled(s->normalColor, s->colorMultiplier)), 0.25f) << "looks as it does unfocused";
      EXPECT_GT(Apart(g->tint, Scaled(s->pressedColor, s->colorMultiplier)), 0.25f) << "looks as it does pressed";
    }
  }
}

// What a player sees as the focus is never what another element wears at rest (a button whose
// normal colour is the screen's focus colour reads as focused when it is not).
TEST_P(MenuFocus, NoElementWearsTheFocusColourAtRest) {
  auto shown = [](const Color& base, const Color& tint) {
    return Color{base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a};
  };
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    OpenIn(l);
    const std::vector<Selectable*> all = Pressable();
    for (Selectable* focused : all) {
      engine::ui::Graphic* fg = GraphicOf(*focused);
      if (!fg) continue;
      const Color focus = shown(fg->color, Scaled(focused->selectedColor, focused->colorMultiplier));
      for (Selectable* other : all) {
        engine::ui::Graphic* og = GraphicOf(*other);
        if (!og) continue;
        const Color rest = shown(og->color, Scaled(other->normalColor, other->colorMultiplier));
        EXPECT_GT(Apart(rest, focus), 0.25f) << other->object().Path() << " at rest looks like "
                                             << focused->object().Path() << " with the focus";
      }
    }
  }
}

TEST_P(MenuLayout, NoTwoPressableElementsShareAPieceOfTheScreen) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    OpenIn(l);
    // The promotion window counts as soon as it could come up: shown here at its full size.
    if (auto* promo = world().FindObjectOfType<CrossPromo>(); promo && promo->m_crosspromoWnd) {
      promo->m_crosspromoWnd->SetActive(true);
      promo->m_crosspromoWnd->transform().SetLocalScale({1, 1, 1});
      world().RunFrames(1);
    }
    const std::vector<Selectable*> all = Pressable();
    ASSERT_FALSE(all.empty());
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        const ScreenBox a = BoxOf(*all[i]->object().GetComponent<engine::ui::RectTransform>());
        const ScreenBox b = BoxOf(*all[j]->object().GetComponent<engine::ui::RectTransform>());
        const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        EXPECT_FALSE(w > 1 && h > 1) << all[i]->object().Path() << " and " << all[j]->object().Path() << " overlap by "
                                     << w << " x " << h << " px";
      }
  }
}

// The garage has no focus to move: its arrow keys step through the trucks and Enter presses SELECT.
INSTANTIATE_TEST_SUITE_P(Menus, MenuFocus,
                         ::testing::Values("MainMenu", "Options", "LanguageMenu", "LevelManager", "Difficult",
                                           "Leaderboard"));
INSTANTIATE_TEST_SUITE_P(Menus, MenuLayout,
                         ::testing::Values("MainMenu", "Options", "LanguageMenu", "LevelManager", "Difficult",
                                           "Leaderboard", "Garage"));

}  // namespace
