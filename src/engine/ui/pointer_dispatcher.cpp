/*
 * Delivers an element's pointer events first to listeners added from code, then to the actions
 * bound in the scene, unless a listener has used the event. Exceptions derived from std::exception
 * are logged here, so one failing listener does not stop the next. Each dispatcher also enters
 * itself in a process-wide list while it exists.
 */
#include "engine/ui/pointer_dispatcher.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine::ui {
namespace {

// A function-local static is built on first use, so registration does not depend on the
// initialisation order of other statics.
std::vector<PointerEventDispatcher*>& All() {
  static std::vector<PointerEventDispatcher*> all;
  return all;
}

const EventList& ListFor(const PointerEventDispatcher& d, PointerEventKind k) {
  switch (k) {
    case PointerEventKind::PointerDown: return d.onPointerDown;
    case PointerEventKind::PointerUp: return d.onPointerUp;
    case PointerEventKind::BeginDrag: return d.onBeginDrag;
    case PointerEventKind::Drag: return d.onDrag;
    case PointerEventKind::EndDrag: return d.onEndDrag;
    case PointerEventKind::PointerClick: return d.onPointerClick;
  }
  return d.onPointerDown;
}

}  // namespace

const std::vector<PointerEventDispatcher*>& PointerEventDispatcher::all() { return All(); }

PointerEventDispatcher::PointerEventDispatcher() { All().push_back(this); }
PointerEventDispatcher::~PointerEventDispatcher() { std::erase(All(), this); }

int PointerEventDispatcher::AddListener(PointerEventKind kind, Listener fn, const Component* owner) {
  // Ids count up and are not reused, so removing with an old id cannot hit a newer listener.
  const int id = nextId_++;
  listeners_.push_back({id, kind, std::move(fn), owner});
  return id;
}

void PointerEventDispatcher::RemoveListener(int id) {
  std::erase_if(listeners_, [&](const Entry& e) { return e.id == id; });
}

void PointerEventDispatcher::RemoveListenersOf(const Component* owner) {
  // Null marks listeners without an owner; without this return, a null argument would remove all
  // of those.
  if (!owner) return;
  std::erase_if(listeners_, [&](const Entry& e) { return e.owner == owner; });
}

void PointerEventDispatcher::Dispatch(PointerEventKind kind, PointerEventData& e) {
  // By value: a listener may add or remove listeners while we walk.
  const std::vector<Entry> snapshot = listeners_;
  // Because the walk uses the copy, a listener removed during it still gets this event, and one
  // added during it waits for the next.
  for (const Entry& entry : snapshot) {
    if (entry.kind != kind || !entry.fn) continue;
    // This reads through the owner pointer, so the entry must be removed before the owner's memory
    // is freed.
    if (entry.owner && entry.owner->destroyed()) continue;
    try {
      entry.fn(e);
    } catch (const std::exception& ex) {
      Log::Write("ui: pointer listener on " + object().Path() + " failed: " + ex.what());
    }
    // Checked after each call, even one that threw; returning here also skips the scene actions.
    if (e.used) return;
  }
  const EventList& list = ListFor(*this, kind);
  if (list.empty()) return;
  try {
    list.Invoke();
  } catch (const std::exception& ex) {
    Log::Write("ui: pointer action on " + object().Path() + " failed: " + ex.what());
  }
}

VARNOK_COMPONENT(PointerEventDispatcher, engine::Component) {
  t.Field("onPointerDown", &PointerEventDispatcher::onPointerDown);
  t.Field("onPointerUp", &PointerEventDispatcher::onPointerUp);
  t.Field("onBeginDrag", &PointerEventDispatcher::onBeginDrag);
  t.Field("onDrag", &PointerEventDispatcher::onDrag);
  t.Field("onEndDrag", &PointerEventDispatcher::onEndDrag);
  t.Field("onPointerClick", &PointerEventDispatcher::onPointerClick);
}

}  // namespace engine::ui
