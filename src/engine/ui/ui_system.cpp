#include "engine/ui/ui_system.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <exception>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/component_cast.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/gui.h"
#include "engine/ui/input_field.h"
#include "engine/ui/pointer_dispatcher.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

// Ids handed out for automation presses start here. They are not negative, so Dispatch does not
// let them move the hover.
constexpr int kFirstAutomationPointer = 1000;

// Component lists can still hold destroyed entries, so both tests are needed before a component
// gets an event.
bool Live(const Component& c) { return !c.destroyed() && c.isActiveAndEnabled(); }

// The nearest object, from `o` upwards, with a live component that handles I.
template <class I> Object* FindHandlerObject(Object* o) {
  // A hit on a button's caption climbs to the button this way. A null start gives null.
  for (; o; o = o->parent())
    for (const auto& c : o->components())
      if (dynamic_cast<I*>(c.get()) && Live(*c)) return o;
  return nullptr;
}

// Calls every live handler of I on `o`, in component order, until one marks the event used.
template <class I, class Call> void Execute(Object* o, PointerEventData& e, Call call) {
  // Null is accepted, so callers can pass on a failed lookup unchecked.
  if (!o) return;
  // Index loop: a handler may add components.
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    I* h = dynamic_cast<I*>(c);
    if (!h || !Live(*c)) continue;
    // A handler that throws is logged, and the remaining handlers still get the event unless it
    // was marked used.
    try {
      call(*h, e);
    } catch (const std::exception& ex) {
      Log::Write("ui: event handler " + c->type().name + " on " + o->Path() + " failed: " + ex.what());
    }
    if (e.used) return;
  }
}

template <class T> T* FindComponentUp(Object* o) {
  // An object whose T is switched off is passed over, and the search goes on with its parent.
  for (; o; o = o->parent())
    if (T* t = Find<T>(*o); t && Live(*t)) return t;
  return nullptr;
}

void LogImGuiError(void*, const char* fmt, ...) {
  // Longer messages are cut to fit, as vsnprintf never writes past the size it is given.
  char line[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  Log::Write(std::string("ui: a GUI hook left ImGui unbalanced: ") + line);
}

// A canvas below another one is laid out as part of the outer tree. Treating it as a root too
// would enter its elements in nodes_ twice.
bool RootCanvas(const Canvas& c) {
  for (const Object* p = c.object().parent(); p; p = p->parent())
    if (Find<Canvas>(*p)) return false;
  return true;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  FontAtlas::EnsureContext();
  // A window uploads the font texture before its first frame; an atlas built during that frame
  // would leave the frame's captions pointing at the texture it replaces, drawn as blocks.
  if (!world_.headless()) FontAtlas::EnsureFull();
}

UiSystem::~UiSystem() {
  // ImGui cannot begin another frame while one is open, so an unfinished one is ended here.
  if (frameOpen_) ImGui::EndFrame();
  ReleaseFrameTextures();
}

UiSystem* UiSystem::Current() {
  World* w = World::Current();
  return w ? w->GetSystem<UiSystem>() : nullptr;
}

// ---- bookkeeping ----------------------------------------------------------------------------------

void UiSystem::ComponentActiveChanged(Component& c, bool live) {
  auto track = [&](auto* typed, auto& list) {
    if (!typed) return;
    if (live) list.push_back(typed);
    else std::erase(list, typed);
  };
  track(dynamic_cast<Canvas*>(&c), canvases_);
  track(dynamic_cast<EventSystem*>(&c), eventSystems_);
  track(dynamic_cast<ScrollRect*>(&c), scrollRects_);
  track(dynamic_cast<Slider*>(&c), sliders_);
  track(dynamic_cast<Scrollbar*>(&c), scrollbars_);
  track(dynamic_cast<InputField*>(&c), inputFields_);
  if (dynamic_cast<Text*>(&c)) liveTexts_ += live ? 1 : -1;
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    if (!live) std::erase(guiHooks_, b);
    else if (!(b->unusedHooks() & Behaviour::kGui)) guiHooks_.push_back(b);
  }
}

void UiSystem::ComponentDestroyed(Component& c) {
  if (auto* b = dynamic_cast<Behaviour*>(&c)) std::erase(guiHooks_, b);
  // Any dispatcher may hold a listener that belongs to this component, so all of them are asked.
  for (PointerEventDispatcher* d : PointerEventDispatcher::all()) d->RemoveListenersOf(&c);
}

// The EventSystem that became active first wins; when it goes, the next in the list takes over.
EventSystem* UiSystem::eventSystem() const { return eventSystems_.empty() ? nullptr : eventSystems_.front(); }

// The pointer leads into pointers_, so it holds only until an entry is added or removed.
UiSystem::PointerState* UiSystem::State(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

// An id counts as down from the end of its Down dispatch until Up removes its entry.
bool UiSystem::isPointerDown(int id) const {
  for (const auto& p : pointers_)
    if (p.id == id) return true;
  return false;
}

// Finds the id held for a path, or the lowest free one when allocate is set. A negative result
// means that nothing is held there.
int UiSystem::AutomationPointer(const std::string& path, bool allocate) {
  if (auto it = automationPointers_.find(path); it != automationPointers_.end()) return it->second;
  if (!allocate) return -2;
  int id = kFirstAutomationPointer;
  // Starts over after each clash because the map is not ordered by id. With 1000 and 1001 held,
  // two passes find a clash and the third settles on 1002.
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& [p, n] : automationPointers_)
      if (n == id) taken = true;
    if (taken) ++id;
  }
  automationPointers_[path] = id;
  return id;
}

void UiSystem::ForgetAutomationPointer(const std::string& path) { automationPointers_.erase(path); }

// ---- selection ------------------------------------------------------------------------------------

Object* UiSystem::selected() const { return selected_ ? world_.FindById(selected_) : nullptr; }

// Null clears the selection. The old object's handlers run before the new one's.
void UiSystem::SetSelected(Object* o) {
  const uint64_t id = o ? o->id() : 0;
  if (id == selected_) return;
  // Must be looked up before selected_ is overwritten.
  Object* old = selected();
  selected_ = id;  // first, so a handler that selects again does not loop
  auto all = [](Object* target, auto call) {
    if (!target) return;
    for (size_t i = 0; i < target->components().size(); ++i) {
      Component* c = target->components()[i].get();
      // Only destroyed components are left out, so one that was just switched off still hears that
      // it lost the selection.
      if (c->destroyed()) continue;
      try {
        call(c);
      } catch (const std::exception& ex) {
        Log::Write("ui: selection handler " + c->type().name + " on " + target->Path() + " failed: " + ex.what());
      }
    }
  };
  all(old, [](Component* c) {
    if (auto* h = dynamic_cast<IDeselectHandler*>(c)) h->OnDeselect();
  });
  all(o, [](Component* c) {
    if (auto* h = dynamic_cast<ISelectHandler*>(c)) h->OnSelect();
  });
}

void UiSystem::SelectableGone(Selectable& s) {
  if (hovered_ == s.object().id()) hovered_ = 0;
  // Goes through SetSelected so that the deselect handlers run; the hover above is simply
  // forgotten.
  if (selected_ == s.object().id()) SetSelected(nullptr);
}

// ---- layout and hit-testing -----------------------------------------------------------------------

void UiSystem::LayoutSubtree(Object& o, const Rect& parentRect, const Affine2& parentToScreen, float alpha,
                             bool raycast, Vec2 clipMin, Vec2 clipMax) {
  // Depth-first, with alpha, raycast and the clip box passed by value: what this object changes
  // reaches its descendants but not its siblings.
  const RectTransform* rt = nullptr;
  Graphic* graphic = nullptr;
  bool mask = false;
  const TypeInfo& rtType = TypeOf<RectTransform>();
  const TypeInfo& graphicType = TypeOf<Graphic>();
  const TypeInfo& groupType = TypeOf<CanvasGroup>();
  const TypeInfo& maskType = TypeOf<RectMask2D>();
  for (const auto& c : o.components()) {
    Component* comp = c.get();
    if (comp->destroyed()) continue;
    // One walk up each component's registered bases answers all four questions.
    for (const TypeInfo* t = &comp->type(); t; t = t->base) {
      if (t == &rtType) {
        if (!rt) rt = static_cast<RectTransform*>(comp);
      } else if (t == &graphicType) {
        if (!graphic && comp->enabled()) graphic = static_cast<Graphic*>(comp);
      } else if (t == &groupType) {
        const auto* group = static_cast<CanvasGroup*>(comp);
        if (group->enabled()) {
          // A group at 0.5 inside a group at 0.5 gives 0.25, or 0.5 if it ignores its parents.
          // Raycast blocking has no such exception: once off, it stays off for the whole subtree.
          alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
          raycast = raycast && group->blocksRaycasts;
        }
      } else if (t == &maskType) {
        if (comp->enabled()) mask = true;
      } else {
        // No match at this level, so try the base type. A match falls through to the break, so a
        // component fills only one of the four roles.
        continue;
      }
      break;
    }
  }
  const ElementLayout l = LayoutIn(o, rt, parentRect);
  // Applied right to left: a local point goes to the parent's space first, then to the screen.
  const Affine2 toScreen = parentToScreen * l.toParent;
  // The clip is the screen-aligned box around the four corners, so a rotated mask clips to its
  // bounding box. It can only shrink what was inherited: 0 to 100 met by 50 to 150 leaves 50 to
  // 100.
  if (mask) {
    const Rect& r = l.rect;
    const Vec2 c[4] = {toScreen.Apply(r.min()), toScreen.Apply(Vec2(r.x, r.y + r.height)), toScreen.Apply(r.max()),
                       toScreen.Apply(Vec2(r.x + r.width, r.y))};
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    clipMin = glm::max(clipMin, lo);
    clipMax = glm::min(clipMax, hi);
  }
  // Pushed before the children, so they draw over it, and after the mask step, so a mask also
  // clips its own graphic.
  if (graphic) nodes_.push_back(UiNode{&o, graphic, toScreen, l.rect, alpha, raycast, clipMin, clipMax});
  for (size_t i = 0; i < o.children().size(); ++i) {
    Object& child = *o.children()[i];
    // An inactive child takes its whole subtree out of both drawing and hit-testing.
    if (child.activeSelf() && !child.destroyed())
      LayoutSubtree(child, l.rect, toScreen, alpha, raycast, clipMin, clipMax);
  }
}

void UiSystem::Layout() {
  nodes_.clear();
  sortedCanvases_.clear();
  for (Canvas* c : canvases_)
    if (RootCanvas(*c)) sortedCanvases_.push_back(c);
  std::stable_sort(sortedCanvases_.begin(), sortedCanvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const int w = Screen::width, h = Screen::height;
  const Vec2 clipMin(0, 0), clipMax(static_cast<float>(w), static_cast<float>(h));
  for (Canvas* canvas : sortedCanvases_) {
    Object& root = canvas->object();
    const Rect rect = canvas->RootRectFor(w, h);
    const Affine2 toScreen = canvas->CanvasToScreen(w, h);
    // The canvas's own object is laid out as the whole screen, whatever its transform says.
    float alpha = 1;
    bool raycast = true;
    Graphic* graphic = nullptr;
    for (const auto& c : root.components()) {
      if (c->destroyed()) continue;
      if (auto* g = As<Graphic>(c.get()); g && g->enabled() && !graphic) graphic = g;
      if (auto* group = As<CanvasGroup>(c.get()); group && group->enabled()) {
        alpha *= group->alpha;
        raycast = raycast && group->blocksRaycasts;
      }
    }
    if (graphic) nodes_.push_back(UiNode{&root, graphic, toScreen, rect, alpha, raycast, clipMin, clipMax});
    for (size_t i = 0; i < root.children().size(); ++i) {
      Object& child = *root.children()[i];
      if (child.activeSelf() && !child.destroyed())
        LayoutSubtree(child, rect, toScreen, alpha, raycast, clipMin, clipMax);
    }
  }
  laidOutFrame_ = Time::frameCount;
  ++layoutPasses_;
}

Object* UiSystem::Raycast(Vec2 screen) {
  EnsureLaidOut();
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    const UiNode& n = *it;
    if (!n.raycast || !n.graphic->raycastTarget) continue;
    if (screen.x < n.clipMin.x || screen.y < n.clipMin.y || screen.x > n.clipMax.x || screen.y > n.clipMax.y) continue;
    Affine2 inv;
    if (!n.toScreen.Inverse(inv)) continue;
    if (n.graphic->HitLocal(n.rect, inv.Apply(screen))) return n.object;
  }
  return nullptr;
}

// ---- pointer events -------------------------------------------------------------------------------

void UiSystem::UpdateHover(Vec2 position) {
  // The topmost hit is often a caption or picture, so the Selectable is looked for upwards from
  // it.
  Selectable* s = FindComponentUp<Selectable>(Raycast(position));
  const uint64_t id = s ? s->object().id() : 0;
  if (id == hovered_) return;
  // The old element may have been removed since, in which case there is nobody to tell.
  if (Object* old = hovered_ ? world_.FindById(hovered_) : nullptr)
    if (auto* os = old->GetComponent<Selectable>()) os->SetHovered(false);
  hovered_ = id;
  if (s) s->SetHovered(true);
}

void UiSystem::Dispatch(const PointerEvent& e) {
  // An event aimed at an object skips the hit test, so whatever covers that object does not
  // matter. If the object is gone, the position decides.
  Object* target = e.targetObject ? world_.FindById(e.targetObject) : nullptr;
  auto data = [&](const PointerState& st) {
    PointerEventData d;
    d.pointerId = e.id;
    d.position = e.position;
    // Measured from the last stored position, so Move must build its data before it updates
    // st->position.
    d.delta = e.position - st.position;
    d.pressPosition = st.pressPosition;
    return d;
  };
  const EventSystem* es = eventSystem();
  // Without an EventSystem a drag starts after 10 units; a negative setting counts as 0.
  const float threshold = es ? static_cast<float>(std::max(0, es->pixelDragThreshold)) : 10.0f;

  switch (e.kind) {
    case PointerEvent::Kind::Down: {
      if (State(e.id)) {
        // A second down without an up (a lost event): finish the first press properly.
        PointerEvent up = e;
        // The nested Up removes the entry for this id, so the new press starts with a fresh state.
        up.kind = PointerEvent::Kind::Up;
        Dispatch(up);
      }
      Object* hit = covered_ ? nullptr : target ? target : Raycast(e.position);
      // Pressing anything but the selected element clears the selection, empty space included. The
      // new element is not selected here.
      if (!covered_ && FindHandlerObject<ISelectHandler>(hit) != selected()) SetSelected(nullptr);
      PointerState st;
      st.id = e.id;
      st.position = st.pressPosition = e.position;
      PointerEventData d = data(st);
      Object* down = FindHandlerObject<IPointerDownHandler>(hit);
      Execute<IPointerDownHandler>(down, d, [](IPointerDownHandler& h, PointerEventData& ev) { h.OnPointerDown(ev); });
      // An element that handles clicks but not pointer-down must still be remembered, or its
      // release could not become a click.
      if (!down) down = FindHandlerObject<IPointerClickHandler>(hit);
      st.press = down ? down->id() : 0;
      // Looked up apart from the press: a button inside a scrolling list presses the button but
      // drags the list.
      Object* drag = FindHandlerObject<IDragHandler>(hit);
      st.drag = drag ? drag->id() : 0;
      st.eligibleForClick = true;
      // Added after the handlers have run, so isPointerDown is still false for this id inside
      // OnPointerDown.
      pointers_.push_back(st);
      break;
    }
    case PointerEvent::Kind::Move: {
      if (e.id < 0 && !covered_) UpdateHover(e.position);
      PointerState* st = State(e.id);
      if (!st) return;  // the mouse hovering
      PointerEventData d = data(*st);
      st->position = e.position;
      Object* drag = st->drag && !covered_ ? world_.FindById(st->drag) : nullptr;
      // Counted from where the press began, not from the last move. With a threshold of 10, a
      // press at (100, 100) becomes a drag at (106, 108), exactly 10 away.
      if (drag && !st->dragging && glm::length(e.position - st->pressPosition) >= threshold) {
        st->dragging = true;
        Execute<IBeginDragHandler>(drag, d, [](IBeginDragHandler& h, PointerEventData& ev) { h.OnBeginDrag(ev); });
        // The same move also delivers OnDrag, which a used begin event would otherwise keep from
        // later handlers.
        d.used = false;
      }
      if (st->dragging && drag) {
        // Dragging something other than what was pressed (a list under a button) lets the
        // press go: the button gets its pointer-up now and no click later.
        if (st->press && st->press != st->drag) {
          PointerEventData up = d;
          Execute<IPointerUpHandler>(world_.FindById(st->press), up,
                                     [](IPointerUpHandler& h, PointerEventData& ev) { h.OnPointerUp(ev); });
          // Cleared so that the real release does not send a second pointer-up.
          st->press = 0;
          st->eligibleForClick = false;
        }
        Execute<IDragHandler>(drag, d, [](IDragHandler& h, PointerEventData& ev) { h.OnDrag(ev); });
      }
      break;
    }
    case PointerEvent::Kind::Up: {
      if (e.id < 0 && !covered_) UpdateHover(e.position);
      PointerState* found = State(e.id);
      if (!found) return;
      // Copied and removed before any handler runs: handlers see this pointer as up, and changes
      // they cause in pointers_ cannot disturb the values used below.
      const PointerState st = *found;
      std::erase_if(pointers_, [&](const PointerState& p) { return p.id == e.id; });
      PointerEventData d = data(st);
      Object* press = st.press ? world_.FindById(st.press) : nullptr;
      // Goes to the pressed object wherever the finger is now, so a pressed look is not left
      // behind.
      Execute<IPointerUpHandler>(press, d, [](IPointerUpHandler& h, PointerEventData& ev) { h.OnPointerUp(ev); });
      Object* hit = covered_ ? nullptr : target ? target : Raycast(e.position);
      // A click needs the release to lead up to the same object as the press. Down on a button's
      // caption and up on its icon counts; sliding off the button does not.
      if (press && st.eligibleForClick && FindHandlerObject<IPointerClickHandler>(hit) == press) {
        PointerEventData c = data(st);
        Execute<IPointerClickHandler>(press, c,
                                      [](IPointerClickHandler& h, PointerEventData& ev) { h.OnPointerClick(ev); });
      }
      // A drag is ended even under an overlay, since it was begun and its handler is waiting for
      // the end.
      if (st.dragging)
        if (Object* drag = world_.FindById(st.drag)) {
          PointerEventData end = data(st);
          Execute<IEndDragHandler>(drag, end, [](IEndDragHandler& h, PointerEventData& ev) { h.OnEndDrag(ev); });
        }
      // Kept until the next BeginFrame clears the list.
      released_.push_back({e.id, st.pressPosition, e.position});
      break;
    }
  }
}

void UiSystem::Navigate() {
  EventSystem* es = eventSystem();
  if (!es || !es->sendNavigationEvents) return;
  const float h = Input::HasInput(es->horizontalAxis) ? Input::GetAxisRaw(es->horizontalAxis) : 0.0f;
  const float v = Input::HasInput(es->verticalAxis) ? Input::GetAxisRaw(es->verticalAxis) : 0.0f;
  int move = -1;
  if (std::max(std::fabs(h), std::fabs(v)) >= 0.5f) {
    if (std::fabs(h) >= std::fabs(v)) move = static_cast<int>(h > 0 ? MoveDirection::Right : MoveDirection::Left);
    else move = static_cast<int>(v > 0 ? MoveDirection::Up : MoveDirection::Down);
  }
  const double now = Time::realtimeSinceStartup;
  bool act = false;
  if (move >= 0 && move != lastMove_) {
    act = true;
    nextMoveAt_ = now + es->repeatDelay;
  } else if (move >= 0 && now >= nextMoveAt_) {
    act = true;
    nextMoveAt_ = now + (es->inputActionsPerSecond > 0 ? 1.0 / es->inputActionsPerSecond : 1e9);
  }
  lastMove_ = move;
  size_t focusable = 0;
  for (Selectable* c : Selectable::all())
    if (c->navigation != Selectable::NavNone && Live(*c) && c->IsInteractable()) ++focusable;
  if (focusable > focusable_) focusableSince_ = now;
  focusable_ = focusable;
  if (act) {
    Object* sel = selected();
    Selectable* s = sel ? sel->GetComponent<Selectable>() : nullptr;
    if (s && Live(*s)) {
      s->OnMove(static_cast<MoveDirection>(move));
    } else if (Object* first = StartElement(*es)) {
      // Nothing has the focus yet: the first move only gives it to the start element.
      SetSelected(first);
    }
  }
  const bool settled = now - focusableSince_ >= es->submitDelay;
  if (settled && Input::HasInput(es->submitButton) && Input::GetButtonDown(es->submitButton)) {
    // A screen that names its first selection presses it on Submit before any move, so a
    // keyboard player is never left with a key that does nothing; pointer players see no focus
    // until then. Screens without one (a level, where the pad's A is also the handbrake) keep
    // Submit for the element with the focus.
    Object* sel = selected();
    Selectable* current = sel ? sel->GetComponent<Selectable>() : nullptr;
    if ((!current || !Live(*current)) && es->firstSelected)
      if (Object* first = StartElement(*es)) {
        SetSelected(first);
        sel = selected();
      }
    if (sel)
      for (size_t i = 0; i < sel->components().size(); ++i)
        if (auto* s = dynamic_cast<Selectable*>(sel->components()[i].get()); s && Live(*s)) {
          try {
            s->OnSubmit();
          } catch (const std::exception& ex) {
            Log::Write("ui: submit on " + sel->Path() + " failed: " + ex.what());
          }
        }
  }
}

// An inactive firstSelected is passed over for the first element in the list that can take the
// focus. Null means there is none.
Object* UiSystem::StartElement(const EventSystem& es) const {
  if (es.firstSelected && es.firstSelected->activeInHierarchy()) return es.firstSelected;
  for (Selectable* c : Selectable::all())
    if (c->IsInteractable() && c->navigation != Selectable::NavNone) return &c->object();
  return nullptr;
}

void UiSystem::BeginFrame() {
  released_.clear();
  // A full-screen overlay that claimed the frame is drawn over the canvas and takes its pointers
  // in the GUI pass: presses and releases are still tracked for its buttons, but nothing beneath
  // is pressed, clicked, dragged, hovered or scrolled through it. A press that began before the
  // overlay still ends, without a click.
  covered_ = Input::frameClaimed();
  if (covered_)
    for (PointerState& p : pointers_) p.eligibleForClick = false;
  for (const PointerEvent& e : Input::pointerEvents()) Dispatch(e);
  const Vec2 wheel = Input::mouseScrollDelta();
  if (!covered_ && (wheel.x != 0 || wheel.y != 0))
    if (ScrollRect* s = FindComponentUp<ScrollRect>(Raycast(Input::mousePosition()))) s->Scroll(wheel);
  Navigate();
  // After navigation, so a field that Submit just gave the keyboard reads this frame's typing.
  for (size_t i = 0; i < inputFields_.size(); ++i) inputFields_[i]->ProcessInput();
}

// ---- drawing --------------------------------------------------------------------------------------

void UiSystem::UpdateWidgets(float dt) {
  // Scroll views first: they move their scrollbars, which then place their handles.
  for (size_t i = 0; i < scrollRects_.size(); ++i) scrollRects_[i]->UpdateScroll(dt);
  for (size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->UpdateVisuals();
  for (size_t i = 0; i < scrollbars_.size(); ++i) scrollbars_[i]->UpdateVisuals();
  for (size_t i = 0; i < inputFields_.size(); ++i) inputFields_[i]->UpdateVisuals();
  for (Selectable* s : Selectable::all()) s->UpdateTint(dt);
}

// Nodes carry clip boxes already intersected with those of their parents, so at most one box is
// pushed at a time and it is replaced only when the next node's differs.
void UiSystem::Draw() {
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  bool clipped = false;
  Vec2 curMin(0, 0), curMax(w, h);
  for (const UiNode& n : nodes_) {
    if (n.clipMin != curMin || n.clipMax != curMax) {
      if (clipped) list->PopClipRect();
      clipped = n.clipMin != Vec2(0, 0) || n.clipMax != Vec2(w, h);
      // The false keeps ImGui from intersecting the box with its current one.
      if (clipped) list->PushClipRect(ImVec2(n.clipMin.x, n.clipMin.y), ImVec2(n.clipMax.x, n.clipMax.y), false);
      curMin = n.clipMin;
      curMax = n.clipMax;
    }
    if (n.clipMax.x <= n.clipMin.x || n.clipMax.y <= n.clipMin.y) continue;  // masked out entirely
    DrawContext ctx{list, n.toScreen, n.rect, n.alpha, 1};
    // A graphic that throws is logged, and the nodes after it are still drawn.
    try {
      n.graphic->Draw(ctx);
    } catch (const std::exception& ex) {
      Log::Write("ui: drawing " + n.object->Path() + " failed: " + ex.what());
    }
  }
  if (clipped) list->PopClipRect();
}

void UiSystem::Render() {
  if (frameOpen_) {
    ImGui::EndFrame();  // the last frame never reached its GUI pass
    frameOpen_ = false;
  }
  ReleaseFrameTextures();
  if (!world_.headless()) FontAtlas::EnsureFull();
  else if (liveTexts_ > 0 || ::engine::ui::Gui::textWanted()) FontAtlas::EnsureFull(FontAtlas::Glyphs::MeasuredOnly);
  else FontAtlas::EnsureBuilt();
  FontAtlas::RebuildIfNeeded();
  // Headless, with no canvas and no GUI hook left, nothing can draw: a long headless run need not
  // pay for an immediate-mode frame every frame.
  std::erase_if(guiHooks_, [](const Behaviour* b) { return (b->unusedHooks() & Behaviour::kGui) != 0; });
  if (world_.headless() && canvases_.empty() && guiHooks_.empty()) return;
  if (world_.headless() && !drawsHeadless_) {
    // Nothing is shown, so there is no ImGui frame and no layout pass: the ticks may have moved
    // elements since a hit test laid them out, so the next question lays them out afresh.
    UpdateWidgets(Time::unscaledDeltaTime);
    laidOutFrame_ = -1;
    // The last drawn frame's lists would otherwise still read as this frame's.
    for (ImGuiViewportP* v : ImGui::GetCurrentContext()->Viewports)
      if (v->DrawDataP.Valid) v->DrawDataP.Clear();
    return;
  }

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize =
      ImVec2(static_cast<float>(std::max(1, Screen::width)), static_cast<float>(std::max(1, Screen::height)));
  io.DeltaTime = Time::unscaledDeltaTime > 0 ? Time::unscaledDeltaTime : 1.0f / 60.0f;
  // Headless there is no renderer to claim large draw lists; nothing is drawn from them anyway.
  if (world_.headless()) io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  Vec2 pointer = Input::mousePosition();
  bool down = Input::GetMouseButton(0);
  if (Input::touchCount() > 0) {
    pointer = Input::GetTouch(0).position;
    down = true;
  }
  io.MousePos = ImVec2(pointer.x, pointer.y);
  io.MouseDown[0] = down;
  io.MouseWheel = Input::mouseScrollDelta().y;
  ImGui::NewFrame();
  frameOpen_ = true;

  UpdateWidgets(Time::unscaledDeltaTime);
  Layout();
  Draw();
}

void UiSystem::Gui() {
  if (!frameOpen_) return;
  // A GUI hook that opened a window and threw (or forgot to close it) must not bring down the
  // frame: close what it left open and say so.
  ImGui::ErrorCheckEndFrameRecover(&LogImGuiError, nullptr);
  // Also ends the frame, so no separate EndFrame is needed.
  ImGui::Render();
  frameOpen_ = false;
  // Our draw commands name engine textures; the GL backend binds GL names. Swap them while the
  // window's context is current, so pictures and render textures reach the screen.
  RenderSystem* rs = RenderSystem::Of(&world_);
  render::GlRenderer* gl = rs ? rs->gl() : nullptr;
  ImDrawData* data = ImGui::GetDrawData();
  if (!gl || !data) return;
  // The font's id is already what the backend binds, so it is left out of the swap. Every other id
  // is cast to Texture*, so code that adds images to these lists must pass an engine Texture.
  const ImTextureID font = ImGui::GetIO().Fonts->TexID;
  for (int i = 0; i < data->CmdListsCount; ++i)
    for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
      if (cmd.TextureId && cmd.TextureId != font)
        cmd.TextureId = reinterpret_cast<ImTextureID>(
            static_cast<intptr_t>(gl->TextureHandle(static_cast<Texture*>(cmd.TextureId))));
}

VARNOK_SYSTEM(UiSystem, frame_order::kUi);

// Dispatch and Navigate read these fields at each use, so a change made while running applies from
// the next event or frame.
VARNOK_COMPONENT(EventSystem, engine::Component) {
  t.Field("firstSelected", &EventSystem::firstSelected);
  t.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
  t.Field("sendNavigationEvents", &EventSystem::sendNavigationEvents);
  t.Field("horizontalAxis", &EventSystem::horizontalAxis);
  t.Field("verticalAxis", &EventSystem::verticalAxis);
  t.Field("submitButton", &EventSystem::submitButton);
  t.Field("cancelButton", &EventSystem::cancelButton);
  t.Field("inputActionsPerSecond", &EventSystem::inputActionsPerSecond);
  t.Field("repeatDelay", &EventSystem::repeatDelay);
  t.Field("submitDelay", &EventSystem::submitDelay);
}

}  // namespace engine::ui
