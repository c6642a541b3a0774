// The window's side of the frame loop: quitting, focus, resizing and fullscreen, driven by the
// same SDL events a desktop sends.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/screen.h"
#include "engine/render/game_window.h"
#include "windowed_fixture.h"

namespace rendertest {

// Opens real SDL windows over a loaded scene and checks that desktop events reach engine state and
// behaviours. The Window fixture loads one probe and one camera; a test then opens a GameWindow or
// calls RunWindowed and reads the result from Application, Screen, the SDL window or the probe.
// Pushed events wait in SDL's queue, so a test pushes first and calls Step before it checks. The
// probe notes each focus call and can itself push the quit event from inside a running loop.
class FocusProbe : public engine::Behaviour {
 public:
  std::vector<bool> heard;
  // With -1 no quit is pushed, because the count is already 1 at the first tick; it also turns the
  // fallback off.
  int quitAtFrame = -1;
  int frames = 0;
  bool neededTheFallback = false;
  void OnApplicationFocus(bool focused) override { heard.push_back(focused); }
  void OnTick() override {
    if (++frames == quitAtFrame) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    if (frames > quitAtFrame + 100 && quitAtFrame > 0) {  // never hang the test run
      neededTheFallback = true;
      object().world().RequestQuit();
    }
  }
};
VARNOK_COMPONENT(FocusProbe, engine::Behaviour) { t.Field("quitAtFrame", &FocusProbe::quitAtFrame); }

namespace {

class Window : public WindowedWorld {
 protected:
  void SetUp() override {
    WindowedWorld::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the scene would still be loaded after it.
    if (IsSkipped() || HasFatalFailure()) return;
    LoadScene("W", R"({"objects": [{"name": "Probe", "components": [{"type": "FocusProbe"}]},
        {"name": "Cam", "components": [{"type": "Camera", "clearFlags": 2}]}]})");
    probe_ = world().Find("Probe")->GetComponent<FocusProbe>();
  }
  // The event is addressed to the window whose GL context is current, so one must be open first.
  // windowEvent matters only for SDL_WINDOWEVENT and key only for SDL_KEYDOWN.
  void Push(Uint32 type, Uint8 windowEvent = 0, SDL_Keycode key = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_WINDOWEVENT) {
      e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
      e.window.event = windowEvent;
      e.window.data1 = 0x5eed;  // marks the events the test made
    } else if (type == SDL_KEYDOWN) {
      e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
      e.key.keysym.sym = key;
      e.key.state = SDL_PRESSED;
    }
    SDL_PushEvent(&e);
  }
  FocusProbe* probe_ = nullptr;
};

// Focus events the test did not push: other test processes' windows on the same display.
constexpr Sint32 kPushedMark = 0x5eed;
// Runs as an SDL event watch, whose return value SDL ignores, so counting an event does not remove
// it from the queue.
int SDLCALL CountForeignFocus(void* count, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT && e->window.data1 != kPushedMark &&
      (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST || e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED))
    ++*static_cast<int*>(count);
  return 0;
}

TEST_F(Window, LosingAndRegainingFocusIsHeardOnceEach) {
  engine::render::GameWindow window(world());
  ASSERT_TRUE(window.Open({}));
  // The desktop may hand the new window its focus: let that settle first.
  for (int i = 0; i < 5; ++i) {
    window.Step(-1);
    window.Present();
  }
  probe_->heard.clear();
  int foreign = 0;
  SDL_AddEventWatch(&CountForeignFocus, &foreign);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  window.Step(-1);
  EXPECT_FALSE(engine::Application::isFocused);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
  window.Step(-1);
  EXPECT_TRUE(engine::Application::isFocused);
  SDL_DelEventWatch(&CountForeignFocus, &foreign);
  // The input module and the window both see each event; behaviours must hear it once.
  ASSERT_GE(probe_->heard.size(), 2u);
  // Stray focus events are allowed for: one foreign lost and gained pair makes foreign 2 and the
  // expected total 4.
  EXPECT_EQ(probe_->heard.size(), 2u + foreign);
  EXPECT_EQ(probe_->heard.back(), true);
  EXPECT_EQ(probe_->heard[probe_->heard.size() - 2], false);
}

TEST_F(Window, AQuitFromTheDesktopEndsTheRun) {
  probe_->quitAtFrame = 3;
  engine::render::WindowOptions options;
  options.width = 320;
  options.height = 180;
  EXPECT_EQ(engine::render::RunWindowed(world(), options), 0);
  EXPECT_TRUE(world().quitRequested());
  EXPECT_FALSE(probe_->neededTheFallback) << "the quit event itself ended the run";
  // The quit goes in on tick 3, which leaves two ticks of slack; the fallback could not act before
  // tick 104.
  EXPECT_LE(probe_->frames, 5);
}

TEST_F(Window, ResizingChangesTheScreenAndThePicture) {
  engine::render::GameWindow window(world());
  engine::render::WindowOptions options;
  options.width = 320;
  options.height = 180;
  ASSERT_TRUE(window.Open(options));
  window.Step(-1);
  EXPECT_EQ(engine::Screen::width, 320);
  EXPECT_EQ(engine::Screen::height, 180);
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 300);
  // The window system may apply the new size some frames later, so this polls for up to 50 frames
  // instead of checking at once.
  for (int i = 0; i < 50 && engine::Screen::width != 400; ++i) {
    window.Present();
    window.Step(-1);
  }
  EXPECT_EQ(engine::Screen::width, 400);
  EXPECT_EQ(engine::Screen::height, 300);
  engine::render::Image frame;
  ASSERT_TRUE(window.ReadFrame(frame));
  EXPECT_EQ(frame.width, 400);
  EXPECT_EQ(frame.height, 300);
}

TEST_F(Window, FullscreenFollowsTheScreenFlagAndTheF11Key) {
  engine::render::GameWindow window(world());
  engine::render::WindowOptions options;
  options.width = 320;
  options.height = 180;
  ASSERT_TRUE(window.Open(options));
  window.Step(-1);
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this also rules out
  // ordinary fullscreen.
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  engine::Screen::fullScreen = true;
  window.Step(-1);
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  Push(SDL_KEYDOWN, 0, SDLK_F11);
  window.Step(-1);
  EXPECT_FALSE(engine::Screen::fullScreen);
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace
}  // namespace rendertest
