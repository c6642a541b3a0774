#pragma once
// The root of an on-screen UI tree, and the groups that fade or lock whole parts of it.
//
// A canvas lays its children out in reference units: with `ScaleWithScreenSize` the reference
// resolution is stretched to the screen, blending between matching its width (0) and its height
// (1) in log space, so a layout made for 1920 x 1080 keeps its proportions on 4:3 and 16:9 alike.
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Canvas : public Component {
 public:
  enum ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

  int sortingOrder = 0;  // higher draws on top and is hit first
  int uiScaleMode = ScaleWithScreenSize;
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;  // ConstantPixelSize: reference units per pixel times this

  // Screen pixels per reference unit.
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  // The canvas's own rectangle in reference units, centred on the origin.
  Rect RootRectFor(int screenWidth, int screenHeight) const;
  Rect rootRect() const;  // for engine::Screen's size now
  Affine2 CanvasToScreen(int screenWidth, int screenHeight) const;
  Vec2 ScreenToCanvas(Vec2 screen) const;
};

// Multiplies the alpha of everything below it; can make it non-interactable or let pointers
// pass through it.
class CanvasGroup : public Component {
 public:
  CanvasGroup();
  ~CanvasGroup() override;

  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Whether groups above `o` (itself included) allow interaction / hits.
bool GroupsAllowInteraction(const Object& o);

}  // namespace engine::ui
