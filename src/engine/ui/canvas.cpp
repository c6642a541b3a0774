#include "engine/ui/canvas.h"

#include <cmath>
#include <vector>

#include "engine/core/screen.h"
#include "engine/ui/component_cast.h"

namespace engine::ui {

float Canvas::ScaleFactorFor(int w, int h) const {
  if (uiScaleMode != ScaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // A size of zero or less has no usable logarithm or quotient, so the scale falls back to 1.
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
  // Averaging in log space keeps the blend fair: doubling one side and halving the other is
  // neutral at a match of 0.5, which a linear blend would not be.
  const float logW = std::log2(static_cast<float>(w) / referenceResolution.x);
  const float logH = std::log2(static_cast<float>(h) / referenceResolution.y);
  const float m = math::Clamp01(matchWidthOrHeight);
  // With 1600 x 600 on a reference of 800 x 600, logW is 1 and logH is 0: a match of 0 gives 2, 1
  // gives 1, and 0.5 gives about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

Rect Canvas::RootRectFor(int w, int h) const {
  const float s = ScaleFactorFor(w, h);
  const float cw = static_cast<float>(w) / s, ch = static_cast<float>(h) / s;
  return Rect{-cw * 0.5f, -ch * 0.5f, cw, ch};
}

Rect Canvas::rootRect() const { return RootRectFor(Screen::width, Screen::height); }

Affine2 Canvas::CanvasToScreen(int w, int h) const {
  const float s = ScaleFactorFor(w, h);
  // Canvas y points up from the centre and screen y down from the top, hence the negative scale.
  // At 1600 x 1200 and scale 2, canvas (0, 300) lands on (800, 0), the middle of the top edge.
  return Affine2{Vec2(s, 0), Vec2(0, -s), Vec2(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f)};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
  Affine2 inv;
  CanvasToScreen(Screen::width, Screen::height).Inverse(inv);
  return inv.Apply(screen);
}

namespace {
// Every group in the process, live or not, in any world or scene being loaded. Never freed: a
// group destroyed during the process's exit still takes itself out.
std::vector<const CanvasGroup*>& Groups() {
  static auto* groups = new std::vector<const CanvasGroup*>;
  return *groups;
}
}  // namespace

CanvasGroup::CanvasGroup() { Groups().push_back(this); }

CanvasGroup::~CanvasGroup() { std::erase(Groups(), this); }

bool GroupsAllowInteraction(const Object& o) {
  // Asked for every button every frame (for its tint and the navigation's count): most screens
  // lock nothing, and when no group anywhere would, walking up cannot meet one.
  bool anyLocks = false;
  for (const CanvasGroup* g : Groups())
    if (!g->interactable && g->enabled() && !g->destroyed()) {
      anyLocks = true;
      break;
    }
  if (!anyLocks) return true;
  // No allocation, no dynamic_cast.
  for (const Object* p = &o; p; p = p->parent()) {
    for (const auto& c : p->components()) {
      const CanvasGroup* g = c->destroyed() ? nullptr : As<CanvasGroup>(c.get());
      if (!g || !g->enabled()) continue;
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

VARNOK_COMPONENT(Canvas, engine::Component) {
  t.Field("sortingOrder", &Canvas::sortingOrder);
  t.Field("uiScaleMode", &Canvas::uiScaleMode);
  t.Field("referenceResolution", &Canvas::referenceResolution);
  t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.Field("scaleFactor", &Canvas::scaleFactor);
}

VARNOK_COMPONENT(CanvasGroup, engine::Component) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine::ui
