/*
 * Reads what SDL reports and turns it into the engine's queued input, the world's quit and focus
 * state and the screen size. InputSystem calls Poll right before Input::BeginFrame, so what is
 * queued here is there when the frame applies its input. Positions become drawable pixels on the
 * way, and gravity is turned into the axes of the screen. Open pads, finger numbers and the
 * accelerometer live in Impl, which the rumble callback given to Input points into, so the
 * destructor takes that callback back before it closes the pads.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// Letters, digits, F keys and keypad 1 to 9 are mapped by their distance from the first key of the
// run, so KeyCode must keep each run in SDL's order: SDLK_c is SDLK_a + 2 and gives KeyCode::A +
// 2. A key with no entry comes out as None, which Poll drops.
KeyCode FromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    // SDL numbers keypad 0 after keypad 9, so it can't share the range above.
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_BACKSLASH: return KeyCode::Backslash;
    case SDLK_SEMICOLON: return KeyCode::Semicolon;
    case SDLK_QUOTE: return KeyCode::Quote;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    default: return KeyCode::None;
  }
}

// SDL reports the force holding the device up, in the device's portrait axes; the game wants
// gravity itself, in the axes of the screen as it is turned now.
Vec3 ToScreenGravity(const float* data) {
  // Lying face up at rest, the sensor reads about (0, 0, 9.81): the sign change and the division
  // turn that into (0, 0, -1).
  Vec3 g(-data[0], -data[1], -data[2]);
  g /= SDL_STANDARD_GRAVITY;
  switch (SDL_GetDisplayOrientation(0)) {
    // Held on its side with data x at +9.81, g is (-1, 0, 0) and this case gives (0, -1, 0): down
    // on the screen as the player sees it.
    case SDL_ORIENTATION_LANDSCAPE: return Vec3(-g.y, g.x, g.z);
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return Vec3(g.y, -g.x, g.z);
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return Vec3(-g.x, -g.y, g.z);
    default: return g;
  }
}

#ifdef __EMSCRIPTEN__
// A page has no accelerometer through SDL: the browser reports the device's orientation instead.
EM_BOOL OnDeviceOrientation(int, const EmscriptenDeviceOrientationEvent* e, void*) {
  // screen.orientation is asked first and window.orientation is the fallback; the latter can be
  // -90, which GravityFromOrientation folds to 270.
  const int angle = EM_ASM_INT({
    if (screen.orientation && typeof screen.orientation.angle === "number") return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
  });
  Input::QueueAcceleration(GravityFromOrientation(static_cast<float>(e->beta), static_cast<float>(e->gamma), angle));
  return EM_FALSE;
}
#endif

// Window coordinates to drawable pixels: the two differ on high-density displays, and the game
// lays out and draws in pixels.
Vec2 PixelScale(Uint32 windowId) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) return Vec2(1, 1);
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  // A window 800 wide with a drawable of 1600 pixels gives 2. A size of zero gives 1 instead of a
  // division by zero, so positions pass unchanged.
  if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return Vec2(1, 1);
  return Vec2(static_cast<float>(dw) / static_cast<float>(ww), static_cast<float>(dh) / static_cast<float>(wh));
}

}  // namespace

// accel is the device's own sensor; while it is null, the accelerometers of pads may stand in.
// Pads are keyed by SDL's instance id, which their later events carry and Input is given.
struct SdlInput::Impl {
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::map<SDL_FingerID, int> fingers;  // SDL's finger ids to small pointer numbers
  SDL_Sensor* accel = nullptr;

  // Gives a new finger the lowest number not in use, so numbers stay small however SDL counts its
  // fingers: with 0 and 2 taken, the next is 1. Only a finger going down may allocate; a move or
  // lift of an unknown finger gets -1 and Poll ignores it.
  int FingerNumber(SDL_FingerID f, bool allocate) {
    if (auto it = fingers.find(f); it != fingers.end()) return it->second;
    if (!allocate) return -1;
    int n = 0;
    for (bool taken = true; taken; ++n) {
      taken = false;
      for (auto& [k, v] : fingers)
        if (v == n) taken = true;
      if (!taken) break;
    }
    fingers[f] = n;
    return n;
  }

  // deviceIndex is a place in SDL's current device list and can change as pads come and go, so it
  // is only used to open the pad; from then on the instance id names it.
  void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
      Log::Write(std::string("input: cannot open gamepad: ") + SDL_GetError());
      return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // SDL counts the opens of one controller, so a second open of a pad already held is balanced
    // by a close, and Input isn't told of it twice.
    if (pads.count(id)) {
      SDL_GameControllerClose(pad);
      return;
    }
    pads[id] = pad;
    if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL))
      SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE);
    const char* name = SDL_GameControllerName(pad);
    Input::QueueGamepadAdded(id, name ? name : "Gamepad");
  }

  void ClosePad(SDL_JoystickID id) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->second);
    pads.erase(it);
    Input::QueueGamepadRemoved(id);
    // Its accelerometer may have been the one in use; emulation covers until another reports.
    if (!accel) Input::QueueAcceleration(std::nullopt);
  }
};

SdlInput::SdlInput() : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    Log::Write(std::string("input: SDL input is not available: ") + SDL_GetError());
    return;
  }
  ok_ = true;
#ifdef __EMSCRIPTEN__
  emscripten_set_deviceorientation_callback(nullptr, EM_FALSE, &OnDeviceOrientation);
#endif
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    impl_->accel = SDL_SensorOpen(i);
    if (impl_->accel) break;
  }
  // Pads plugged in before start arrive as "device added" events in the first poll.
  Input::SetRumbleBackend([impl = impl_.get()](int padId, float strength, float seconds) {
    auto it = impl->pads.find(padId);
    if (it == impl->pads.end()) return;
    // Both motors get the same level: a strength of 0.5 becomes 32767, and 0.25 seconds become 250
    // milliseconds.
    const auto level = static_cast<Uint16>(strength * 65535.0f);
    SDL_GameControllerRumble(it->second, level, level, static_cast<Uint32>(seconds * 1000.0f));
  });
}

SdlInput::~SdlInput() {
  if (!ok_) return;
#ifdef __EMSCRIPTEN__
  emscripten_set_deviceorientation_callback(nullptr, EM_FALSE, nullptr);
#endif
  // The callback holds a bare pointer to impl_, so it has to go before the pads are closed and
  // impl_ is freed.
  Input::SetRumbleBackend({});
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
  if (impl_->accel) SDL_SensorClose(impl_->accel);
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

void SdlInput::Poll(World& world) {
  // SDL types into nothing by default on a desktop; only a field that has the keyboard turns it on.
  if (Input::textInputActive() != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (Input::textInputActive()) SDL_StartTextInput();
    else SDL_StopTextInput();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: world.RequestQuit(); break;
      case SDL_APP_WILLENTERBACKGROUND: world.SetFocus(false); break;
      case SDL_APP_DIDENTERFOREGROUND: world.SetFocus(true); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: world.SetFocus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: world.SetFocus(false); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // SDL gives the new size in window units, while Screen is kept in pixels, rounded to
            // the nearest and at least 1: 801 units at a scale of 1.25 make 1001.
            const Vec2 k = PixelScale(e.window.windowID);
            Screen::width = std::max(1, static_cast<int>(static_cast<float>(e.window.data1) * k.x + 0.5f));
            Screen::height = std::max(1, static_cast<int>(static_cast<float>(e.window.data2) * k.y + 0.5f));
            break;
          }
          default: break;
        }
        break;
      case SDL_TEXTINPUT:
        if (Input::textInputActive()) Input::QueueText(e.text.text);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held Backspace keeps erasing while a field types; the first press is an ordinary key.
        if (e.key.repeat && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE && Input::textInputActive())
          Input::QueueTextErase();
        if (e.key.repeat) break;
        if (KeyCode k = FromSdl(e.key.keysym.sym); k != KeyCode::None) Input::QueueKey(k, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as fingers
        Input::QueueMouseMove(Vec2(e.motion.x, e.motion.y) * PixelScale(e.motion.windowID));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                      : e.button.button == SDL_BUTTON_RIGHT  ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                             : -1;
        if (b < 0) break;
        // The position goes first, so the press lands where the button was clicked even when no
        // motion event came before it.
        Input::QueueMouseMove(Vec2(e.button.x, e.button.y) * PixelScale(e.button.windowID));
        Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        Input::QueueMouseWheel(Vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int n = impl_->FingerNumber(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (n < 0) break;
        // Finger positions run from 0 to 1 across the window, so they are scaled by the pixel size
        // directly and PixelScale isn't needed.
        const Vec2 pos(e.tfinger.x * static_cast<float>(Screen::width),
                       e.tfinger.y * static_cast<float>(Screen::height));
        const auto kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                          : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                   : PointerEvent::Kind::Move;
        Input::QueuePointer(n, kind, pos);
        // Freed only after the lift was queued under its number; the next finger down may take it
        // again.
        if (e.type == SDL_FINGERUP) impl_->fingers.erase(e.tfinger.fingerId);
        break;
      }
      // The added event carries a device index in this field, the removed one an instance id.
      case SDL_CONTROLLERDEVICEADDED: impl_->OpenPad(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: impl_->ClosePad(e.cdevice.which); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        // SDL's button number is used as the GamepadButton as it is, so that enum must keep SDL's
        // order. Numbers from Count on have no place in Pad::buttons and are dropped.
        if (e.cbutton.button < static_cast<Uint8>(GamepadButton::Count))
          Input::QueueGamepadButton(e.cbutton.which, static_cast<GamepadButton>(e.cbutton.button),
                                    e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis < static_cast<Uint8>(GamepadAxis::Count))
          Input::QueueGamepadAxis(e.caxis.which, static_cast<GamepadAxis>(e.caxis.axis),
                                  static_cast<float>(e.caxis.value) / 32767.0f);
        break;
      case SDL_SENSORUPDATE:
        if (impl_->accel && e.sensor.which == SDL_SensorGetInstanceID(impl_->accel))
          Input::QueueAcceleration(ToScreenGravity(e.sensor.data));
        break;
      case SDL_CONTROLLERSENSORUPDATE:
        // A pad's own accelerometer stands in only where the device has none.
        if (!impl_->accel && e.csensor.sensor == SDL_SENSOR_ACCEL)
          Input::QueueAcceleration(ToScreenGravity(e.csensor.data));
        break;
      default: break;
    }
  }
}

Vec3 GravityFromOrientation(float betaDegrees, float gammaDegrees, int screenAngleDegrees) {
  // The device's frame first: lying face up reads (0, 0, -1), held upright (0, -1, 0).
  const float beta = betaDegrees * math::kDeg2Rad, gamma = gammaDegrees * math::kDeg2Rad;
  const Vec3 d(std::sin(gamma) * std::cos(beta), -std::sin(beta), -std::cos(gamma) * std::cos(beta));
  // Then the screen's, turned with the page.
  switch (((screenAngleDegrees % 360) + 360) % 360) {
    // The remainder is taken twice so that a negative angle works: -90 becomes 270. A device
    // upright by its own axes, d = (0, -1, 0), with the screen turned by 90 reads (1, 0, 0).
    case 90: return Vec3(-d.y, d.x, d.z);
    case 180: return Vec3(-d.x, -d.y, d.z);
    case 270: return Vec3(d.y, -d.x, d.z);
    default: return d;
  }
}

}  // namespace engine
