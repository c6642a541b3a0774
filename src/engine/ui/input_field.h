#pragma once
// A one-line text entry: the player gives it the keyboard with a click or tap, or with Submit once
// navigation has brought the focus to it, types (Backspace erases, held Backspace keeps erasing),
// and ends with Return (submit) or Escape (back to the text it had). A tap elsewhere or the focus
// moving away submits too, so nothing typed is lost by accident. While it types, the keys that
// would move the focus (arrows, WASD) stay in the field.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine::ui {

class InputField : public Selectable, public IPointerClickHandler {
 public:
  Ref<Text> textComponent;       // shows the text and, while typing, the caret
  Ref<Text> placeholder;         // the caption shown while the text is empty
  int characterLimit = 0;        // in characters (code points); 0: no limit
  float caretBlinkRate = 0.85f;  // blinks a second; 0 keeps it on
  std::string text;              // read freely; write with SetText
  EventList onSubmit;
  EventList onCancel;

  // Replaces the text as typing would leave it: invalid UTF-8 and control characters dropped,
  // cut to the limit. Ends nothing and tells no listener.
  void SetText(std::string_view text);
  bool isTyping() const { return typing_; }

  void AddSubmitListener(std::function<void(const std::string&)> fn) { submitListeners_.push_back(std::move(fn)); }
  void AddCancelListener(std::function<void()> fn) { cancelListeners_.push_back(std::move(fn)); }

  // Takes the keyboard (and the focus); the caret goes to the end.
  void BeginTyping();
  // Gives the keyboard back, keeping the text, and tells the submit listeners.
  void Submit();
  // Gives the keyboard back with the text it had before typing began.
  void Cancel();

  // This frame's typing: text, Backspace, Return, Escape and taps elsewhere (the UI calls it after
  // navigation, every frame).
  void ProcessInput();
  // The shown text, caret and caption (the UI does it every frame).
  void UpdateVisuals();

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;
  void OnMove(MoveDirection dir) override;
  void OnDeselect() override;

  // A field typed this frame, or stopped typing in it: its keys (Escape above all) were the
  // field's and the screen behind it should not act on them too.
  static bool keyboardTaken();

 protected:
  void Disabled() override;

 private:
  void EndTyping();
  void Append(std::string_view utf8);
  void EraseLast();
  static void ReleaseKeyboard();

  std::string before_;  // what Cancel goes back to
  bool typing_ = false;
  int64_t typingSince_ = -1;  // the frame typing began: its own Return or click is not a key press
  double caretSince_ = 0;
  std::vector<std::function<void(const std::string&)>> submitListeners_;
  std::vector<std::function<void()>> cancelListeners_;
  static inline int64_t keyboardFrame_ = -1;
};

// Keeps the valid UTF-8 of `in` that is not a control character; `limit` code points at most (0:
// no limit).
std::string CleanTypedText(std::string_view in, size_t limit = 0);
size_t CodePointCount(std::string_view utf8);

}  // namespace engine::ui
