#pragma once
// The UI module's per-world system. At the start of a frame it turns this frame's pointer events
// (the mouse and every finger, each on its own) into pointer-down, drag, end-of-drag, pointer-up
// and click events on elements, and the navigation keys into selection moves. When the world
// renders it opens the Dear ImGui frame, updates and lays out every canvas and draws it into
// ImGui's background draw list; after the behaviours' OnGui hooks it closes the ImGui frame.
//
// A headless world told not to draw (SetDrawsWhenHeadless(false)) opens no ImGui frame and lays
// nothing out when it renders: its widgets still update, its GUI hooks still run (the Gui helpers
// draw nothing then, but their buttons still take clicks), and the layout is made on demand, by
// the first hit test or nodes() that asks after anything could have moved. A GUI hook there must
// draw through the Gui helpers: with no frame open, ImGui's own calls are not allowed.
//
// Draw commands are built naming engine::Texture pointers; once the frame is closed, with a GL
// renderer attached, they are swapped for the renderer's GL names, so the stock GL backend can draw
// them. The font atlas keeps io.Fonts->TexID (rebuilt atlases bump FontAtlas::generation()).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

class EventSystem;
class InputField;
class ScrollRect;
class Scrollbar;
class Selectable;
class Slider;

// One drawn element of a frame, in drawing order.
struct UiNode {
  Object* object = nullptr;
  Graphic* graphic = nullptr;
  Affine2 toScreen;
  Rect rect;
  float alpha = 1;
  bool raycast = true;  // not under a group that lets pointers through
  Vec2 clipMin{0, 0}, clipMax{0, 0};
};

// A pointer that went up this frame: where it went down and where it let go (the GUI pass's
// buttons read these).
struct PointerRelease {
  int id;
  Vec2 pressPosition;
  Vec2 position;
};

class UiSystem : public System {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;
  static UiSystem* Current();

  void BeginFrame() override;
  void Render() override;
  void Gui() override;
  void ComponentActiveChanged(Component& c, bool live) override;
  void ComponentDestroyed(Component& c) override;

  // ---- selection focus ----
  Object* selected() const;
  // Deselects the old object and selects the new one (nullptr: none), with their events.
  void SetSelected(Object* object);
  void SelectableGone(Selectable& s);

  // ---- hit-testing and layout ----
  // The topmost element with a hit-testable graphic under a screen point; nullptr when none.
  Object* Raycast(Vec2 screen);
  // Every element with a graphic as laid out now, in drawing order.
  const std::vector<UiNode>& nodes() {
    EnsureLaidOut();
    return nodes_;
  }
  void Layout();
  // Full layout passes so far: a world that draws nothing makes one only when asked.
  int64_t layoutPasses() const { return layoutPasses_; }

  // Whether a headless world still draws its canvases into the draw lists (it does unless told
  // otherwise: tests read them). A headless run of the game shows nothing and turns it off; hit
  // tests, the layout they need and the GUI pass's buttons work either way.
  void SetDrawsWhenHeadless(bool draws) { drawsHeadless_ = draws; }

  // ---- state for the GUI pass and tests ----
  bool guiFrameOpen() const { return frameOpen_; }
  const std::vector<PointerRelease>& releasedThisFrame() const { return released_; }
  bool isPointerDown(int id) const;
  // Automation presses: a pointer number per pressed element.
  int AutomationPointer(const std::string& path, bool allocate);
  void ForgetAutomationPointer(const std::string& path);
  // A fresh pointer number for one automated tap, so taps queued together never share a finger.
  int NextTapPointer() { return 2000 + (tapCounter_++ % 1000); }

 private:
  struct PointerState {
    int id = 0;
    Vec2 position{0, 0};
    Vec2 pressPosition{0, 0};
    uint64_t press = 0;  // object that took the pointer-down (or would take the click)
    uint64_t drag = 0;   // object that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
  };
  void Dispatch(const PointerEvent& e);
  void Navigate();
  // What the first move (or Submit) reaches when nothing has the focus: the screen's named first
  // selection while it is shown, else the first element that takes the focus.
  Object* StartElement(const EventSystem& es) const;
  void UpdateHover(Vec2 position);
  PointerState* State(int id);
  EventSystem* eventSystem() const;
  void UpdateWidgets(float dt);
  void Draw();
  // Lays out unless this frame's layout still stands.
  void EnsureLaidOut() {
    if (laidOutFrame_ != Time::frameCount) Layout();
  }
  void LayoutSubtree(Object& o, const Rect& parentRect, const Affine2& parentToScreen, float alpha, bool raycast,
                     Vec2 clipMin, Vec2 clipMax);

  World& world_;
  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sortedCanvases_;
  std::vector<EventSystem*> eventSystems_;
  std::vector<ScrollRect*> scrollRects_;
  std::vector<Slider*> sliders_;
  std::vector<Scrollbar*> scrollbars_;
  std::vector<InputField*> inputFields_;
  std::vector<UiNode> nodes_;
  int64_t laidOutFrame_ = -1;  // the frame nodes_ was laid out in; -1 once it may be stale
  int64_t layoutPasses_ = 0;
  std::vector<PointerState> pointers_;
  std::vector<PointerRelease> released_;
  bool covered_ = false;  // a full-screen overlay claimed this frame's input
  uint64_t selected_ = 0;
  uint64_t hovered_ = 0;  // the selectable under the mouse
  int liveTexts_ = 0;
  // Behaviours whose OnGui may still draw: a base hook marks itself unused on its first call.
  std::vector<Behaviour*> guiHooks_;
  bool frameOpen_ = false;
  bool drawsHeadless_ = true;
  // Navigation repeat.
  int lastMove_ = -1;
  size_t focusable_ = 0;          // elements that could take the focus last frame
  double focusableSince_ = -1e9;  // when the last of them came on screen
  double nextMoveAt_ = 0;
  std::unordered_map<std::string, int> automationPointers_;
  int tapCounter_ = 0;
};

}  // namespace engine::ui
