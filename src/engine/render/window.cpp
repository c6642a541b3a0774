#include "engine/render/window.h"

#include <SDL2/SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#include "engine/render/gl_api.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/frame_pacer.h"
#include "engine/render/game_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/image_io.h"
#include "engine/render/imgui_gl.h"
#include "engine/render/render_system.h"

namespace engine::render {

namespace {

// What the window learns from SDL's event stream. Filled by an event watch, which sees every
// event as it is queued without taking it away from the input module that polls the queue.
struct WindowEvents {
  Uint32 windowId = 0;
  bool quit = false;
  bool toggleFullscreen = false;
  int focus = -1;  // -1 no change, 0 lost, 1 gained
};

int SDLCALL WatchEvents(void* user, SDL_Event* e) {
  auto* w = static_cast<WindowEvents*>(user);
  switch (e->type) {
    case SDL_QUIT: w->quit = true; break;
    case SDL_WINDOWEVENT:
      if (e->window.windowID != w->windowId) break;
      if (e->window.event == SDL_WINDOWEVENT_CLOSE) w->quit = true;
      else if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) w->focus = 0;
      else if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) w->focus = 1;
      break;
    case SDL_KEYDOWN:
      if (e->key.repeat) break;
      if (e->key.keysym.sym == SDLK_F11 || (e->key.keysym.sym == SDLK_RETURN && (e->key.keysym.mod & KMOD_ALT)))
        w->toggleFullscreen = true;
      break;
    default: break;
  }
  return 0;
}

struct SdlVideo {
  bool ok = false;
  SdlVideo() { ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
  ~SdlVideo() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

void SetFullscreen(SDL_Window* window, bool on) {
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Write(std::string("Window: fullscreen cannot be changed: ") + SDL_GetError());
}

}  // namespace

bool DisplayAvailable() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SdlVideo video;
  return video.ok;
}

struct GameWindow::Impl {
  World& world;
  explicit Impl(World& w) : world(w) {}
  std::unique_ptr<SdlVideo> video;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  RenderSystem* renderer = nullptr;
  WindowEvents events;
  bool watching = false;
  bool fullscreen = false;
  int swapInterval = -2;
};

GameWindow::GameWindow(World& world) : impl_(std::make_unique<Impl>(world)) {}
GameWindow::~GameWindow() { Close(); }
bool GameWindow::isOpen() const { return impl_->context != nullptr; }

bool GameWindow::Open(const WindowOptions& options) {
  Impl& d = *impl_;
  Close();
  d.video = std::make_unique<SdlVideo>();
  if (!d.video->ok) {
    Log::Write(std::string("Window: no display can be opened: ") + SDL_GetError());
    d.video.reset();
    return false;
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2: OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  // No high-DPI drawable on the desktop: pointer events arrive in window units, and the screen size
  // the interface lays out in must be the same units as the picture.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
  // A phone's screen has two or three device pixels to a CSS pixel: the canvas's backing store
  // follows the page's device pixel ratio (which the page caps, app/web/index.html). Fingers come
  // as fractions of the canvas and the mouse is scaled to pixels, so the interface, laid out in
  // pixels, is still touched where it is drawn.
  flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  d.window = SDL_CreateWindow("Varnok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(64, options.width),
                              std::max(64, options.height), flags);
  if (!d.window) {
    Log::Write(std::string("Window: cannot be created: ") + SDL_GetError());
    Close();
    return false;
  }
  d.context = SDL_GL_CreateContext(d.window);
  if (!d.context) {
    Log::Write(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(d.window, d.context);
  Log::Write(std::string("Window: OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  d.renderer = RenderSystem::Of(&d.world);
  if (!d.renderer || !d.renderer->AttachContext()) {
    Log::Write("Window: the renderer could not start");
    d.renderer = nullptr;
    Close();
    return false;
  }
  if (!ImGuiAvailable()) Log::Write("Window: this build draws no interface layer (built without ImGui)");
  d.events = WindowEvents{};
  d.events.windowId = SDL_GetWindowID(d.window);
  SDL_AddEventWatch(&WatchEvents, &d.events);
  d.watching = true;
  Screen::fullScreen = d.fullscreen = options.fullscreen;
  // The screen's density, for layouts sized in physical units; a display that reports none
  // (Xvfb) keeps the default.
  float diagonal = 0, horizontal = 0, vertical = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(d.window), &diagonal, &horizontal, &vertical) == 0 && diagonal > 0)
    Screen::dpi = diagonal;
  d.swapInterval = -2;
  return true;
}

void GameWindow::SetVSync(bool on) {
  Impl& d = *impl_;
  const int want = on ? 1 : 0;
  if (!d.context || want == d.swapInterval) return;
  SDL_GL_SetSwapInterval(want);
  d.swapInterval = want;
}

void GameWindow::Step(double delta) {
  Impl& d = *impl_;
  if (!d.context) return;
  SDL_PumpEvents();
  if (d.events.toggleFullscreen) {
    d.events.toggleFullscreen = false;
    Screen::fullScreen = !Screen::fullScreen;
  }
  if (Screen::fullScreen != d.fullscreen) {
    d.fullscreen = Screen::fullScreen;
    SetFullscreen(d.window, d.fullscreen);
  }
  int dw = 1, dh = 1;
  SDL_GL_GetDrawableSize(d.window, &dw, &dh);
  Screen::width = std::max(1, dw);
  Screen::height = std::max(1, dh);
  if (d.renderer && d.renderer->gl()) d.renderer->gl()->SetDrawableSize(Screen::width, Screen::height);

  ImGuiPrepare();
  d.world.Frame(delta);
  // The input module handles quit and focus when it polls; act only on what it left undone,
  // so behaviours hear of a focus change once.
  if (d.events.quit && !d.world.quitRequested()) d.world.RequestQuit();
  d.events.quit = false;
  if (d.events.focus >= 0 && Application::isFocused != (d.events.focus == 1)) d.world.SetFocus(d.events.focus == 1);
  d.events.focus = -1;
  ImGuiDraw();
}

bool GameWindow::ReadFrame(Image& out) {
  Impl& d = *impl_;
  return d.context && d.renderer && d.renderer->gl() && d.renderer->gl()->ReadBackbuffer(out);
}

void GameWindow::Present() {
  Impl& d = *impl_;
  if (!d.context) return;
  SDL_GL_SwapWindow(d.window);
  // Nobody drains the queue when no input module runs; keep it from growing without end.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 4096)
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void GameWindow::Close() {
  Impl& d = *impl_;
  if (d.watching) SDL_DelEventWatch(&WatchEvents, &d.events);
  d.watching = false;
  if (d.context) {
    ImGuiShutdown();
    if (d.renderer) d.renderer->DetachContext();
    SDL_GL_DeleteContext(d.context);
  }
  d.renderer = nullptr;
  d.context = nullptr;
  if (d.window) SDL_DestroyWindow(d.window);
  d.window = nullptr;
  d.video.reset();
}

#ifdef __EMSCRIPTEN__
namespace {
struct PageLoop {
  World& world;
  GameWindow window;
  WindowOptions options;
  double last = -1;  // ms of the previous frame; -1 before the first
  explicit PageLoop(World& w, const WindowOptions& o) : world(w), window(w), options(o) {}
};

void PageFrame(void* user) {
  auto& loop = *static_cast<PageLoop*>(user);
  if (loop.world.quitRequested()) {
    // A page cannot close itself: the game stops drawing and keeps what the player has.
    emscripten_cancel_main_loop();
    Prefs::Save();
    return;
  }
  const double now = emscripten_get_now();
  const double live = loop.last < 0 ? -1 : (now - loop.last) / 1000.0;
  loop.last = now;
  loop.window.Step(loop.options.frameDelta ? loop.options.frameDelta(live) : live);
  loop.window.Present();
}
}  // namespace

// The browser owns the frame loop: each animation frame runs one of ours, with the same fixed
// physics step inside it. It never returns; the loop lives as long as the page.
int RunWindowed(World& world, const WindowOptions& options) {
  WindowOptions o = options;
  double cssWidth = 0, cssHeight = 0;
  if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) == EMSCRIPTEN_RESULT_SUCCESS && cssWidth > 0) {
    o.width = static_cast<int>(cssWidth);
    o.height = static_cast<int>(cssHeight);
  }
  auto* loop = new PageLoop(world, o);
  if (!loop->window.Open(o)) {
    delete loop;
    return 1;
  }
  emscripten_set_main_loop_arg(&PageFrame, loop, 0, 1);
  return 0;
}
#else
int RunWindowed(World& world, const WindowOptions& options) {
  GameWindow window(world);
  if (!window.Open(options)) return 1;
  // A screenshot run is a picture of the scene after N frames: the virtual clock makes it the
  // same picture every time, and nothing waits for the display.
  const bool screenshotRun = !options.screenshotPath.empty() && options.frames >= 0;
  FramePacer pacer;
  int exitCode = 0;
  int64_t frame = 0;
  while (!world.quitRequested() && (options.frames < 0 || frame < options.frames)) {
    // With a frame-rate target we pace ourselves; without one the display's refresh does it.
    window.SetVSync(!screenshotRun && Application::targetFrameRate <= 0);
    if (screenshotRun) {
      window.Step(-1);
    } else {
      const double delta = pacer.Pace(Application::targetFrameRate);
      const double live = frame == 0 ? -1 : delta;
      window.Step(options.frameDelta ? options.frameDelta(live) : live);
    }
    ++frame;
    if (screenshotRun && frame == options.frames) {
      Image image;
      std::string error;
      if (!window.ReadFrame(image)) {
        Log::Write("Screenshot: the frame cannot be read back");
        exitCode = 1;
      } else if (!WritePng(options.screenshotPath, image, error)) {
        Log::Write("Screenshot: " + error);
        exitCode = 1;
      } else {
        Log::Write("Screenshot: " + options.screenshotPath + " (" + std::to_string(image.width) + "x" +
                   std::to_string(image.height) + ", frame " + std::to_string(frame) + ")");
      }
    }
    window.Present();
  }
  if (screenshotRun && frame < options.frames) {
    Log::Write("Screenshot: the run ended after " + std::to_string(frame) + " frames, before frame " +
               std::to_string(options.frames));
    exitCode = 1;
  }
  return exitCode;
}

#endif  // __EMSCRIPTEN__

}  // namespace engine::render
