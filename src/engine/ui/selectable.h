#pragma once
// Elements the player can press and move the selection focus to: the Selectable base (the
// interactable flag, colour tint by state, keyboard and gamepad navigation) and the Button with
// its click, press and release actions.
#include <functional>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

enum class MoveDirection { Left, Right, Up, Down };

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum Transition { NoTransition = 0, ColorTint = 1 };
  enum Navigation { NavNone = 0, NavHorizontal = 1, NavVertical = 2, NavAutomatic = 3, NavExplicit = 4 };

  bool interactable = true;
  int transition = ColorTint;
  Ref<Graphic> targetGraphic;  // the graphic on the same object when not set
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // real seconds
  int navigation = NavAutomatic;
  Ref<Selectable> selectOnUp;
  Ref<Selectable> selectOnDown;
  Ref<Selectable> selectOnLeft;
  Ref<Selectable> selectOnRight;

  // Its own flag and every canvas group above it allow interaction.
  bool IsInteractable() const;
  bool isPressed() const { return !pressedBy_.empty(); }
  bool isPressedBy(int pointerId) const;
  bool isHighlighted() const { return hovered_; }
  bool isSelected() const { return selected_; }

  // Gives this element the selection focus.
  void Select();
  Selectable* FindSelectable(MoveDirection dir) const;
  // Keyboard or gamepad move while selected; moves the focus unless a subclass uses the move.
  virtual void OnMove(MoveDirection dir);
  virtual void OnSubmit() {}

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnSelect() override { selected_ = true; }
  void OnDeselect() override { selected_ = false; }
  void SetHovered(bool h) { hovered_ = h; }

  // Eases the target graphic's tint towards the colour of the current state.
  void UpdateTint(float realDeltaSeconds);
  Color StateColor() const;

  // Every live selectable, in the order they came alive (navigation searches them).
  static const std::vector<Selectable*>& all();

 protected:
  void Enabled() override;
  void Disabled() override;
  Graphic* graphic() const;

 private:
  std::vector<int> pressedBy_;
  bool hovered_ = false;
  bool selected_ = false;
  bool tintStarted_ = false;
  Color from_{1, 1, 1, 1}, to_{1, 1, 1, 1};
  float fade_ = 1;  // 0..1 through the current fade
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  EventList onClick;
  EventList onPress;    // a pointer went down on it
  EventList onRelease;  // that pointer went up again, wherever it is

  void AddClickListener(std::function<void()> fn) { clickListeners_.push_back(std::move(fn)); }
  void AddPressListener(std::function<void()> fn) { pressListeners_.push_back(std::move(fn)); }
  void AddReleaseListener(std::function<void()> fn) { releaseListeners_.push_back(std::move(fn)); }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;
  // Clicks it from code, as the Submit button does.
  void Click();
  // Told of every click that runs an action, after the action: the game hangs its button
  // sound here rather than on each of its many buttons.
  static inline std::function<void(Button&)> clickObserver;

 private:
  std::vector<std::function<void()>> clickListeners_, pressListeners_, releaseListeners_;
};

// Runs an event list and code listeners; a throwing handler is logged and the rest still run.
void InvokeSafely(const EventList& list, const std::vector<std::function<void()>>& listeners, const char* what,
                  const Object& owner);

}  // namespace engine::ui
