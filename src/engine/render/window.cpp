#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/frame_pacer.h"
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
      if (e->key.keysym.sym == SDLK_F11 ||
          (e->key.keysym.sym == SDLK_RETURN && (e->key.keysym.mod & KMOD_ALT)))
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

int RunWindowed(World& world, const WindowOptions& options) {
  SdlVideo video;
  if (!video.ok) {
    Log::Write(std::string("Window: no display can be opened: ") + SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Varnok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(64, options.width), std::max(64, options.height), flags);
  if (!window) {
    Log::Write(std::string("Window: cannot be created: ") + SDL_GetError());
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    Log::Write(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
  SDL_GL_MakeCurrent(window, context);
  Log::Write(std::string("Window: OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  RenderSystem* renderer = RenderSystem::Of(&world);
  int exitCode = 0;
  if (!renderer || !renderer->AttachContext()) {
    Log::Write("Window: the renderer could not start");
    exitCode = 1;
  }
  if (!ImGuiAvailable()) Log::Write("Window: this build draws no interface layer (built without ImGui)");

  WindowEvents events;
  events.windowId = SDL_GetWindowID(window);
  SDL_AddEventWatch(&WatchEvents, &events);
  Screen::fullScreen = options.fullscreen;
  bool fullscreen = options.fullscreen;

  // A screenshot run is a picture of the scene after N frames: the virtual clock makes it the
  // same picture every time, and nothing waits for the display.
  const bool screenshotRun = !options.screenshotPath.empty() && options.frames >= 0;
  FramePacer pacer;
  int swapInterval = -2;
  int64_t frame = 0;
  while (exitCode == 0 && !world.quitRequested() && (options.frames < 0 || frame < options.frames)) {
    SDL_PumpEvents();
    if (events.toggleFullscreen) {
      events.toggleFullscreen = false;
      Screen::fullScreen = !Screen::fullScreen;
    }
    if (Screen::fullScreen != fullscreen) {
      fullscreen = Screen::fullScreen;
      SetFullscreen(window, fullscreen);
    }
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    Screen::width = std::max(1, dw);
    Screen::height = std::max(1, dh);
    if (renderer && renderer->gl()) renderer->gl()->SetDrawableSize(Screen::width, Screen::height);

    // With a frame-rate target we pace ourselves; without one the display's refresh does it.
    const int wantInterval = (screenshotRun || Application::targetFrameRate > 0) ? 0 : 1;
    if (wantInterval != swapInterval) {
      SDL_GL_SetSwapInterval(wantInterval);
      swapInterval = wantInterval;
    }
    ImGuiPrepare();
    if (screenshotRun) {
      world.Frame();
    } else {
      const double delta = pacer.Pace(Application::targetFrameRate);
      world.Frame(frame == 0 ? -1 : delta);
    }
    ++frame;
    // The input module handles quit and focus when it polls; act only on what it left undone,
    // so behaviours hear of a focus change once.
    if (events.quit && !world.quitRequested()) world.RequestQuit();
    events.quit = false;
    if (events.focus >= 0 && Application::isFocused != (events.focus == 1)) world.SetFocus(events.focus == 1);
    events.focus = -1;
    ImGuiDraw();
    if (screenshotRun && frame == options.frames) {
      Image image;
      std::string error;
      if (!renderer || !renderer->gl() || !renderer->gl()->ReadBackbuffer(image)) {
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
    SDL_GL_SwapWindow(window);
    // Nobody drains the queue when no input module runs; keep it from growing without end.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 4096) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  if (screenshotRun && frame < options.frames && exitCode == 0) {
    Log::Write("Screenshot: the run ended after " + std::to_string(frame) + " frames, before frame " +
               std::to_string(options.frames));
    exitCode = 1;
  }

  SDL_DelEventWatch(&WatchEvents, &events);
  ImGuiShutdown();
  if (renderer) renderer->DetachContext();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return exitCode;
}

}  // namespace engine::render
