#include "engine/ui/input_field.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Bytes of the well-formed UTF-8 sequence at `s[i]`, 0 when it is not one (stray continuation
// bytes, overlong forms, surrogates, beyond U+10FFFF, cut short).
size_t SequenceLength(std::string_view s, size_t i, uint32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t lead = b(0);
  size_t n = 0;
  if (lead < 0x80) n = 1, cp = lead;
  else if (lead >= 0xC2 && lead <= 0xDF) n = 2, cp = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, cp = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, cp = lead & 0x07u;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3Fu);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029; }

void Tell(const std::vector<std::function<void(const std::string&)>>& listeners, const std::string& text,
          const Object& owner) {
  const auto snapshot = listeners;  // a listener may add another
  for (const auto& fn : snapshot) {
    try {
      if (fn) fn(text);
    } catch (const std::exception& ex) {
      Log::Write("ui: submit listener of " + owner.Path() + " failed: " + ex.what());
    }
  }
}

}  // namespace

std::string CleanTypedText(std::string_view in, size_t limit) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < in.size() && (limit == 0 || count < limit);) {
    uint32_t cp = 0;
    const size_t n = SequenceLength(in, i, cp);
    if (n == 0) {
      ++i;
      continue;
    }
    if (!IsControl(cp)) {
      out.append(in.substr(i, n));
      ++count;
    }
    i += n;
  }
  return out;
}

size_t CodePointCount(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

void InputField::SetText(std::string_view value) {
  text = CleanTypedText(value, characterLimit > 0 ? static_cast<size_t>(characterLimit) : 0);
}

void InputField::Append(std::string_view utf8) {
  if (characterLimit <= 0) {
    text += CleanTypedText(utf8);
    return;
  }
  const size_t have = CodePointCount(text);
  const size_t limit = static_cast<size_t>(characterLimit);
  if (have < limit) text += CleanTypedText(utf8, limit - have);
}

void InputField::EraseLast() {
  // Back over continuation bytes to the lead byte: one character, however many bytes.
  size_t end = text.size();
  while (end > 0 && (static_cast<uint8_t>(text[end - 1]) & 0xC0) == 0x80) --end;
  text.resize(end > 0 ? end - 1 : 0);
}

void InputField::BeginTyping() {
  if (!IsInteractable() || !object().activeInHierarchy()) return;
  if (!isSelected()) Select();
  if (typing_) return;
  typing_ = true;
  before_ = text;
  typingSince_ = Time::frameCount;
  caretSince_ = Time::realtimeSinceStartup;
  keyboardFrame_ = Time::frameCount;
  Input::StartTextInput();
}

void InputField::ReleaseKeyboard() {
  // Another field may have taken the keyboard in the meantime; it keeps it.
  for (Selectable* s : Selectable::all())
    if (auto* f = dynamic_cast<InputField*>(s); f && f->typing_) return;
  Input::StopTextInput();
}

void InputField::EndTyping() {
  typing_ = false;
  keyboardFrame_ = Time::frameCount;
  ReleaseKeyboard();
}

void InputField::Submit() {
  if (!typing_) return;
  EndTyping();
  InvokeSafely(onSubmit, {}, "submit", object());
  Tell(submitListeners_, text, object());
}

void InputField::Cancel() {
  if (!typing_) return;
  EndTyping();
  text = before_;
  InvokeSafely(onCancel, cancelListeners_, "cancel", object());
}

void InputField::ProcessInput() {
  if (!typing_) return;
  keyboardFrame_ = Time::frameCount;
  if (!IsInteractable()) return Cancel();
  const bool first = Time::frameCount == typingSince_;
  const size_t before = text.size();
  for (const TextEdit& e : Input::textEdits()) {
    if (e.erase) EraseLast();
    else Append(e.text);
  }
  if (Input::GetKeyDown(KeyCode::Backspace)) EraseLast();
  if (text.size() != before) caretSince_ = Time::realtimeSinceStartup;  // the caret shows while typing
  if (first) return;  // the press that began typing is not also its end
  if (Input::GetKeyDown(KeyCode::Escape)) return Cancel();
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) return Submit();
  // A tap anywhere else puts the keyboard away, keeping what was typed.
  UiSystem* ui = UiSystem::Current();
  for (const PointerEvent& p : Input::pointerEvents()) {
    if (p.kind != PointerEvent::Kind::Down) continue;
    Object* hit = p.targetObject ? object().world().FindById(p.targetObject) : ui ? ui->Raycast(p.position) : nullptr;
    bool inside = false;
    for (Object* o = hit; o && !inside; o = o->parent()) inside = o == &object();
    if (!inside) return Submit();
  }
}

void InputField::UpdateVisuals() {
  if (textComponent) {
    bool caret = typing_;
    if (caret && caretBlinkRate > 0) {
      const double period = 1.0 / caretBlinkRate;
      caret = std::fmod(Time::realtimeSinceStartup - caretSince_, period) < period * 0.5;
    }
    // The caret stands in the text's own run, so it sits right after the last character in
    // whatever script and alignment the caption has.
    std::string shown = text;
    if (caret) shown += "|";
    if (textComponent->text != shown) textComponent->text = std::move(shown);
  }
  if (placeholder) {
    const bool show = text.empty() && !typing_;
    if (placeholder->object().activeSelf() != show) placeholder->object().SetActive(show);
  }
}

void InputField::OnPointerClick(PointerEventData&) { BeginTyping(); }

void InputField::OnSubmit() {
  // Return while typing is read by ProcessInput, which also sees the key from a window without
  // navigation; here Submit only begins typing.
  if (!typing_) BeginTyping();
}

void InputField::OnMove(MoveDirection dir) {
  if (!typing_) Selectable::OnMove(dir);
}

void InputField::OnDeselect() {
  Selectable::OnDeselect();
  Submit();
}

void InputField::Disabled() {
  // Gone mid-typing (its screen closed): the keyboard goes away, and no listener hears of it.
  const bool wasTyping = typing_;
  typing_ = false;
  Selectable::Disabled();
  if (wasTyping) ReleaseKeyboard();
}

bool InputField::keyboardTaken() { return keyboardFrame_ == Time::frameCount; }

VARNOK_COMPONENT(InputField, Selectable) {
  t.Field("textComponent", &InputField::textComponent);
  t.Field("placeholder", &InputField::placeholder);
  t.Field("text", &InputField::text);
  t.Field("characterLimit", &InputField::characterLimit);
  t.Field("caretBlinkRate", &InputField::caretBlinkRate);
  t.Field("onSubmit", &InputField::onSubmit);
  t.Field("onCancel", &InputField::onCancel);
  t.Handler("BeginTyping", &InputField::BeginTyping);
}

}  // namespace engine::ui
