#pragma once
// A component that hands an element's pointer events to listeners added from code (the steering
// wheel registers its down, drag and end-of-drag handlers here) and to actions bound by name in
// scene files. Listeners are called in the order they were added until one marks the event used.
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

enum class PointerEventKind { PointerDown, PointerUp, BeginDrag, Drag, EndDrag, PointerClick };

class PointerEventDispatcher : public Component,
                               public IPointerDownHandler,
                               public IPointerUpHandler,
                               public IBeginDragHandler,
                               public IDragHandler,
                               public IEndDragHandler,
                               public IPointerClickHandler {
 public:
  using Listener = std::function<void(PointerEventData&)>;

  PointerEventDispatcher();
  ~PointerEventDispatcher() override;

  EventList onPointerDown, onPointerUp, onBeginDrag, onDrag, onEndDrag, onPointerClick;

  // `owner`, when given, is the component the listener belongs to: when it is destroyed the
  // listener goes with it, so a dispatcher never calls into a dead behaviour.
  int AddListener(PointerEventKind kind, Listener fn, const Component* owner = nullptr);
  void RemoveListener(int id);
  void RemoveListenersOf(const Component* owner);
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void OnPointerDown(PointerEventData& e) override { Dispatch(PointerEventKind::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Dispatch(PointerEventKind::PointerUp, e); }
  void OnBeginDrag(PointerEventData& e) override { Dispatch(PointerEventKind::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Dispatch(PointerEventKind::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Dispatch(PointerEventKind::EndDrag, e); }
  void OnPointerClick(PointerEventData& e) override { Dispatch(PointerEventKind::PointerClick, e); }

  // Dispatchers alive in this process, so that destroyed owners can be let go of.
  static const std::vector<PointerEventDispatcher*>& all();

 private:
  struct Entry {
    int id;
    PointerEventKind kind;
    Listener fn;
    const Component* owner;
  };
  void Dispatch(PointerEventKind kind, PointerEventData& e);
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine::ui
